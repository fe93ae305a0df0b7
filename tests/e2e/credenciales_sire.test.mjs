// SIRE credentials from the company dialog against the real program and the fake SUNAT: saved
// after SUNAT's check, viewed masked, replaced, removed; a refusal keeps nothing typed.
import assert from "node:assert/strict";
import { test } from "node:test";
import { iniciarSunatFalso } from "../fakes/iniciar_sunat.mjs";
import { abrirPrograma, crearEmpresa, entrarComoAdministrador } from "./pasos.mjs";

const MASCARA = "••••••••";

test("SUNAT credentials of a company", { timeout: 420_000 }, async (t) => {
  const token = { estado: 200, cuerpo: { access_token: "tok-1" } };
  const sunat = await iniciarSunatFalso({
    "POST /v1/clientessol/cliente-1/oauth2/token/": [token],
    "POST /v1/clientessol/cliente-2/oauth2/token/": [token],
  });
  t.after(() => sunat.detener());
  const { programa, pagina, fallosDePagina } = await abrirPrograma(t, { entorno: sunat.entorno });
  const dialogo = pagina.getByRole("dialog", { name: "Credenciales SUNAT · SIRE" });

  const llenar = async (valores) => {
    for (const [etiqueta, valor] of Object.entries(valores)) await dialogo.getByLabel(etiqueta, { exact: true }).fill(valor);
    await dialogo.getByRole("button", { name: "Verificar y guardar" }).click();
  };
  const datos = (clientId, usuario) => ({
    "Client ID de API SUNAT": clientId,
    "Client Secret": "secreto-1",
    "Usuario SOL sin RUC": usuario,
    "Clave SOL": "clave sol",
  });

  await t.test("log in, create a company and open its SUNAT view", { timeout: 240_000 }, async () => {
    await entrarComoAdministrador(pagina, programa);
    await crearEmpresa(pagina, { ruc: "20100070970", nombre: "Comercial Perú S.A.C." });
    await pagina.getByRole("button", { name: /^Cambiar empresa/ }).click();
    await pagina.getByRole("button", { name: "Credenciales SUNAT de Comercial Perú S.A.C." }).click();
    await dialogo.getByText("RUC 20100070970").waitFor();
    // Nothing kept yet: the form, its secrets as new passwords.
    await dialogo.getByRole("button", { name: "Verificar y guardar" }).waitFor();
    assert.equal(await dialogo.getByLabel("Clave SOL", { exact: true }).getAttribute("autocomplete"), "new-password");
    assert.equal(await dialogo.getByLabel("Client Secret", { exact: true }).getAttribute("type"), "password");
  });

  await t.test("a refusal shows the server's sentence and keeps nothing typed", async () => {
    await llenar(datos("cliente-1", "20100070970USUARIO1"));
    await dialogo.getByRole("alert").filter({ hasText: "Escribe el usuario SOL sin el RUC. Zulk ya lo añade." }).waitFor();
    assert.equal(await dialogo.getByLabel("Usuario SOL sin RUC", { exact: true }).inputValue(), "");
  });

  await t.test("save after SUNAT's check, then view them masked and hide them", async () => {
    await llenar(datos("cliente-1", "USUARIO1"));
    await dialogo.getByText("SUNAT validó las credenciales. Ya están disponibles en los puestos autorizados.").waitFor();
    const [pedido] = (await sunat.registro()).filter((l) => l.ruta === "/v1/clientessol/cliente-1/oauth2/token/");
    assert.deepEqual(pedido.formulario.find(([k]) => k === "username"), ["username", "20100070970USUARIO1"]);

    await dialogo.getByRole("button", { name: "Ver credenciales" }).click();
    await dialogo.getByText("Se ocultarán en 30 segundos o al cambiar de ventana.").waitFor();
    const vistos = {};
    for (const etiqueta of ["Client ID de API SUNAT", "Client Secret", "Usuario SOL sin RUC", "Clave SOL"])
      vistos[etiqueta] = await dialogo.getByLabel(etiqueta, { exact: true }).inputValue();
    assert.deepEqual(vistos, { "Client ID de API SUNAT": "cliente-1", "Client Secret": MASCARA, "Usuario SOL sin RUC": "USUARIO1", "Clave SOL": MASCARA });
    await dialogo.getByRole("button", { name: "Ocultar" }).click();
    await dialogo.getByLabel("Clave SOL", { exact: true }).waitFor({ state: "detached" });
  });

  await t.test("replace them; then remove them and the form is back", async () => {
    await dialogo.getByRole("button", { name: "Reemplazar" }).click();
    await llenar(datos("cliente-2", "USUARIO2"));
    await dialogo.getByText("SUNAT validó las credenciales. Ya están disponibles en los puestos autorizados.").waitFor();
    await dialogo.getByRole("button", { name: "Ver credenciales" }).click();
    await dialogo.getByLabel("Usuario SOL sin RUC", { exact: true }).waitFor();
    assert.equal(await dialogo.getByLabel("Usuario SOL sin RUC", { exact: true }).inputValue(), "USUARIO2");

    await dialogo.getByRole("button", { name: "Eliminar" }).click();
    await dialogo.getByText("Se quitarán las credenciales para todos los puestos. Los documentos importados se conservarán.").waitFor();
    await dialogo.getByRole("button", { name: "Confirmar eliminación" }).click();
    await dialogo.getByText("Se retiraron las credenciales de Zulk para esta empresa.").waitFor();
    await dialogo.getByRole("button", { name: "Verificar y guardar" }).waitFor();
    assert.deepEqual(fallosDePagina, []);
  });
});
