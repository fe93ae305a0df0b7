// The update dialog against the test executable and the fake update server: the offer opens by
// itself for the server's administrator, the install waits for the confirmation, shows the
// download's percentage, cannot be closed meanwhile, and the program ends to run the installer.
// Started again on the same data, the backup made before the update gives its key back to the
// administrator and verifies with it.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { test } from "node:test";
import { abrirPrograma, entrar, entrarComoAdministrador } from "./pasos.mjs";
import { carpetaPrograma } from "./programa.mjs";

async function fakeActualizaciones(t, instalador) {
  const hijo = spawn(path.join(carpetaPrograma(), "tests", "fake_actualizaciones"), ["--version", "0.2.10", "--instalador", instalador, "--ritmo", "15"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  t.after(() => hijo.kill("SIGTERM"));
  const [linea] = await new Promise((resolve) => createInterface({ input: hijo.stdout }).once("line", (l) => resolve([l])));
  const [base, ca, clave] = linea.trim().split(" ");
  return { ZULK_PRUEBA_CANAL: base, ZULK_PRUEBA_CLAVE: clave, ZULK_PRUEBA_CA: ca };
}

test("el administrador del servidor instala la versión ofrecida y Zulk se cierra", { timeout: 300_000 }, async (t) => {
  const carpeta = await mkdtemp(path.join(tmpdir(), "zulk-e2e-actualizacion-"));
  t.after(() => rm(carpeta, { recursive: true, force: true }));
  const recibidos = path.join(carpeta, "argumentos");
  // A script that writes its arguments, padded to 2 MB so that the download takes a while.
  const instalador = path.join(carpeta, "instalador.sh");
  await writeFile(instalador, `#!/bin/sh\nprintf '%s\\n' "$@" > '${recibidos}'\n` + `#${"x".repeat(99)}\n`.repeat(20_000));
  const entorno = await fakeActualizaciones(t, instalador);

  const { programa, pagina } = await abrirPrograma(t, { nombre: "zulk_prueba_actualizacion", entorno });
  const claveAdmin = await entrarComoAdministrador(pagina, programa);

  const dialogo = pagina.getByRole("dialog", { name: "Zulk 0.2.10 disponible" });
  await dialogo.waitFor();
  await dialogo.getByText("Versión instalada 0.2.3 · Beta de Windows").waitFor();
  await dialogo.getByText("Novedades · 2 MB").waitFor();
  await dialogo.getByText("- Correcciones.", { exact: false }).waitFor();
  const instalar = dialogo.getByRole("button", { name: "Descargar e instalar" });
  assert.equal(await instalar.isDisabled(), true);
  await dialogo.getByLabel("Guardé mi trabajo y puedo detener el servidor.").check();
  assert.equal(await instalar.isDisabled(), false);
  await instalar.click();

  await dialogo.getByText(/^Descargando instalador · \d+ %$/).waitFor();
  await pagina.keyboard.press("Escape");
  assert.equal(await dialogo.isVisible(), true);
  assert.equal(await dialogo.getByRole("button", { name: "Cerrar" }).isDisabled(), true);

  const fin = await programa.terminado;
  assert.deepEqual(fin, { codigo: 0, senal: null });
  assert.equal(await readFile(recibidos, "utf8"), "/ZULKUPDATE\n");

  // Its own context: this program stops before the first one's folder is removed.
  await t.test("the backup made before the update gives back its key on this server", async (st) => {
    const otra = await abrirPrograma(st, { nombre: "zulk_prueba_actualizacion", entorno, home: programa.home });
    const p = otra.pagina;
    await p.goto(otra.programa.url);
    await entrar(p, "admin", claveAdmin);
    // The offer opens by itself again; it waits for later.
    await p.getByRole("dialog", { name: "Zulk 0.2.10 disponible" }).waitFor();
    await p.keyboard.press("Escape");
    await otra.navegacion.getByRole("button", { name: "Respaldos y restauración" }).click();
    const fila = p.getByRole("list", { name: "Archivos de respaldo" }).getByRole("listitem").filter({ hasText: "Antes de actualizar · 0.2.3 → 0.2.10" });
    await fila.getByRole("button", { name: "Verificar" }).click();
    const d = p.getByRole("dialog", { name: "Verificar respaldo" });
    await d.getByText("Recuperar clave en este servidor").click();
    const propia = d.getByLabel("Tu contraseña de administrador de Zulk");
    const mostrar = d.getByRole("button", { name: "Mostrar clave" });
    assert.equal(await mostrar.isDisabled(), true, "nothing typed yet");
    await propia.fill("no es la clave");
    await mostrar.click();
    await d.getByRole("alert").waitFor();
    assert.equal(await propia.inputValue(), "", "cleared after a failure");
    assert.equal(await d.getByLabel("Contraseña del respaldo").inputValue(), "", "the backup password is left as it was");
    await propia.fill(claveAdmin);
    await propia.press("Enter");
    const recuperada = d.getByLabel("Clave recuperada");
    await recuperada.waitFor();
    const clave = await recuperada.inputValue();
    assert.match(clave, /^[A-Za-z0-9_-]{43}$/);
    assert.equal(await d.getByLabel("Contraseña del respaldo").inputValue(), clave);
    assert.equal(await propia.inputValue(), "", "cleared after success");
    await d.getByRole("button", { name: "Ocultar clave" }).click();
    assert.equal(await d.getByText("Recuperar clave en este servidor").count(), 0);
    await d.getByRole("button", { name: "Verificar respaldo" }).click();
    await p.getByRole("dialog", { name: "Respaldo verificado" }).getByText(/^Copia general · .* · Zulk 0\.2\.3$/).waitFor({ timeout: 60_000 });
  });
});
