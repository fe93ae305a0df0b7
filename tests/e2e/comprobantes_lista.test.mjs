// The month's vouchers against the real program: vouchers posted through the commands show in the
// list with their correlatives, a search narrows them, a row opens its detail, one is edited
// (the stored revision moves on) and one is deleted (its number stays reserved); then a template
// is written in its screen and a voucher is posted from it.
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";
import { abrirPrograma, comando, contabilizar, crearEmpresa, elegirPeriodo, entrarComoAdministrador } from "./pasos.mjs";
import { ARTEFACTOS } from "./programa.mjs";

const RUC = "20100070970";

test("the voucher list, its detail, edit and deletion, and a voucher from a template", { timeout: 480_000 }, async (t) => {
  // 1366 px with the sidebar open: the list must fit without sideways scrolling.
  const { programa, pagina, navegacion, fallosDePagina } = await abrirPrograma(t, { ancho: 1366, alto: 900 });
  const exigir = (nombre, argumentos) => comando(pagina, nombre, argumentos);
  const marzo = { ruc: RUC, ejercicio: 2024, mes: 3 };
  const diario = async () => JSON.parse(await exigir("consulta_diario", marzo)).comprobantes;

  let diarioGeneral;
  let etiquetaDe;

  await t.test("log in, create the company and open March 2024", { timeout: 300_000 }, async () => {
    await entrarComoAdministrador(pagina, programa);
    await crearEmpresa(pagina, { ruc: RUC, nombre: "Comercial Perú S.A.C." });
    await elegirPeriodo(pagina, 2024, 3);
    await pagina.getByRole("button", { name: "Marzo 2024" }).waitFor();
  });

  await t.test("vouchers posted through the commands show with their correlatives", async () => {
    const subdiarios = await exigir("listar_subdiarios", { empresa: RUC });
    diarioGeneral = subdiarios.find((s) => s.activo && s.nombre === "Diario general") ?? subdiarios.find((s) => s.activo && s.clave !== "Compras" && s.clave !== "Ventas");
    assert.ok(diarioGeneral, JSON.stringify(subdiarios));
    etiquetaDe = (n) => `${diarioGeneral.codigo} - ${diarioGeneral.nombre} · ${String(n).padStart(5, "0")}`;
    const asientos = [
      { glosa: "Cobro de la factura", dia: "05", documento: "F001-123", monto: "118.00" },
      { glosa: "Depósito del día", dia: "12", documento: "", monto: "50.00" },
      { glosa: "Cobro de la boleta", dia: "20", documento: "B001-9", monto: "30.00" },
    ];
    for (const a of asientos) {
      await contabilizar(pagina, marzo, {
        fecha: `2024-03-${a.dia}`,
        subdiario: diarioGeneral.clave,
        glosa: a.glosa,
        lineas: [
          { cuenta: "1041", debe: a.monto, haber: "0.00" },
          { cuenta: "1212", debe: "0.00", haber: a.monto },
        ],
        ...(a.documento
          ? { documentoComun: { tipoDocumento: a.documento.startsWith("F") ? "01" : "03", serieDocumento: "", referencia: a.documento, fechaDocumento: `2024-03-${a.dia}`, rucTercero: "20601234567", razonSocial: "Distribuidora Andina S.A.C." } }
          : {}),
      });
    }

    await navegacion.getByRole("button", { name: "Comprobantes" }).click();
    for (const n of [1, 2, 3]) await pagina.getByRole("cell", { name: String(n).padStart(5, "0"), exact: true }).waitFor();
    await pagina.getByText("Diario · 3 comprobantes de todas las páginas").waitFor();
    await pagina.getByText("3 comprobantes", { exact: true }).waitFor();
    // The typed F001-123 shows as series and number.
    const fila = pagina.getByRole("row", { name: /Cobro de la factura/ });
    await fila.getByRole("cell", { name: "F001", exact: true }).waitFor();
    await fila.getByRole("cell", { name: "123", exact: true }).waitFor();
    await fila.getByRole("cell", { name: "20601234567", exact: true }).waitFor();
  });

  await t.test("at 1366 px long texts neither widen the list nor make its rows tall", async () => {
    const largo = "Pago del servicio de mantenimiento preventivo y correctivo de los equipos de la planta de Arequipa según contrato";
    await contabilizar(pagina, marzo, {
      fecha: "2024-03-28",
      subdiario: diarioGeneral.clave,
      glosa: largo,
      documentoComun: {
        tipoDocumento: "26", serieDocumento: "R001", referencia: "000123456789", fechaDocumento: "2024-03-28",
        rucTercero: "20512345678", razonSocial: "Junta de Usuarios del Sector Hidráulico Menor Chili Regulado y Zona Alta de Arequipa",
      },
      lineas: [
        { cuenta: "1041", debe: "12345678.90", haber: "0.00" },
        { cuenta: "1212", debe: "0.00", haber: "12345678.90" },
      ],
    });
    await navegacion.getByRole("button", { name: "Terceros" }).click();
    await navegacion.getByRole("button", { name: "Comprobantes" }).click();
    const fila = pagina.getByRole("row", { name: /Pago del servicio/ });
    await fila.waitFor();
    const caja = pagina.locator("main div.overflow-x-auto").filter({ has: pagina.getByRole("table") }).first();
    const medir = () => caja.evaluate((el) => ({ ancho: el.scrollWidth, visible: el.clientWidth, derecha: el.getBoundingClientRect().right }));
    const m = await medir();
    assert.ok(m.ancho <= m.visible, `no sideways scroll: ${JSON.stringify(m)}`);
    assert.equal(await pagina.locator("main").evaluate((el) => el.scrollWidth <= el.clientWidth), true);
    for (const r of await pagina.getByRole("row").all()) {
      const alto = (await r.boundingBox())?.height ?? 0;
      assert.ok(alto < 64, `a row of two lines at the most: ${alto} px`);
    }
    // The actions stay in view, and the cut texts keep the whole text as a hint.
    const borrar = (await fila.getByRole("button", { name: /^Eliminar comprobante/ }).boundingBox());
    assert.ok(borrar.x + borrar.width <= m.derecha, "the delete button is in view");
    await fila.getByTitle(largo).waitFor();
    await fila.getByRole("button", { name: /^Ver detalle/ }).click();
    const haber = pagina.getByRole("columnheader", { name: "Haber PEN" });
    const h = await haber.boundingBox();
    assert.ok(h.x + h.width <= m.derecha, "the detail's last column is in view");
    const tras = await medir();
    assert.ok(tras.ancho <= tras.visible, `the open detail fits too: ${JSON.stringify(tras)}`);
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "comprobantes_lista_1366.png") });
    await fila.getByRole("button", { name: /^Ver detalle/ }).click();
  });

  await t.test("a two-word search keeps one voucher, and its detail opens", async () => {
    await pagina.getByLabel("Filtrar comprobantes").fill("f001 andina");
    await pagina.getByText("1 comprobante · Total del período 4").waitFor();
    assert.equal(await pagina.getByRole("row", { name: /Depósito del día/ }).count(), 0);
    await pagina.getByRole("button", { name: `Ver detalle de ${etiquetaDe(1)}` }).click();
    await pagina.getByText(`${etiquetaDe(1)} · Cobro de la factura`).waitFor();
    await pagina.getByText("RUC 20601234567 · Distribuidora Andina S.A.C.", { exact: true }).waitFor();
    const total = pagina.getByRole("row", { name: /^Total/ });
    assert.equal((await total.textContent()).replace(/\s+/g, " ").trim(), "Total118.00118.00");
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "comprobantes_lista.png"), fullPage: true });
    await pagina.getByRole("button", { name: "Limpiar filtros" }).click();
    await pagina.getByText("Diario · 4 comprobantes de todas las páginas").waitFor();
  });

  await t.test("editing a voucher keeps its number and moves its revision on", async () => {
    const antes = (await diario()).find((c) => c.numero === 2);
    assert.equal(antes.revision, 1);
    await pagina.getByRole("button", { name: `Editar ${etiquetaDe(2)}` }).click();
    await pagina.getByText(`Editar asiento · ${etiquetaDe(2)}`).waitFor();
    await pagina.getByLabel(/^Glosa del comprobante/).fill("Depósito corregido");
    await pagina.getByRole("button", { name: "Guardar cambios" }).click();
    await pagina.getByText(/^Cambios guardados en/).waitFor({ timeout: 30_000 });
    await pagina.getByRole("row", { name: /Depósito corregido/ }).waitFor();
    const despues = (await diario()).find((c) => c.id === antes.id);
    assert.equal(despues.numero, 2);
    assert.equal(despues.revision, 2);
    assert.equal(despues.glosa, "Depósito corregido");
  });

  await t.test("deleting a voucher removes it and keeps its number reserved", async () => {
    await pagina.getByRole("button", { name: `Eliminar comprobante ${etiquetaDe(3)}` }).click();
    const dialogo = pagina.getByRole("dialog", { name: "Eliminar comprobante" });
    // The dialog opens on "Cancelar": Enter alone closes it and deletes nothing.
    await dialogo.getByRole("button", { name: "Cancelar" }).waitFor();
    assert.equal(await dialogo.getByRole("button", { name: "Cancelar" }).evaluate((el) => el === document.activeElement), true);
    await pagina.keyboard.press("Enter");
    await dialogo.waitFor({ state: "detached" });
    assert.equal((await diario()).length, 4);
    await pagina.getByRole("button", { name: `Eliminar comprobante ${etiquetaDe(3)}` }).click();
    await dialogo.getByText("Total del debe · PEN 30.00").waitFor();
    await dialogo.getByText(/^Se eliminarán el comprobante y todas sus partidas/).waitFor();
    await dialogo.getByRole("button", { name: "Eliminar comprobante" }).click();
    await dialogo.waitFor({ state: "detached" });
    await pagina.getByText(`Se eliminó el comprobante ${etiquetaDe(3)}`).waitFor();
    await pagina.getByText("3 comprobantes", { exact: true }).waitFor();
    assert.equal(await pagina.getByRole("row", { name: /Cobro de la boleta/ }).count(), 0);
    assert.deepEqual((await diario()).map((c) => c.numero).sort(), [1, 2, 4]);

    const numero = await contabilizar(pagina, marzo, {
      fecha: "2024-03-25", subdiario: diarioGeneral.clave, glosa: "Después de eliminar", lineas: [{ cuenta: "1041", debe: "1.00", haber: "0.00" }, { cuenta: "1212", debe: "0.00", haber: "1.00" }],
    });
    assert.equal(numero, 5);
  });

  await t.test("a chosen section starts at the top", async () => {
    const main = pagina.locator("main");
    await pagina.setViewportSize({ width: 1366, height: 480 });
    await main.evaluate((el) => el.scrollTo({ top: el.scrollHeight }));
    assert.ok(await main.evaluate((el) => el.scrollTop > 0), "the list scrolls");
    await navegacion.getByRole("button", { name: "Plantillas contables" }).click();
    await pagina.getByRole("heading", { name: "Plantillas contables", level: 1 }).waitFor();
    assert.equal(await main.evaluate((el) => el.scrollTop), 0);
    await pagina.setViewportSize({ width: 1366, height: 900 });
  });

  await t.test("a template written in its screen posts a voucher from its base value", async () => {
    await navegacion.getByRole("button", { name: "Plantillas contables" }).click();
    await pagina.getByRole("columnheader", { name: "Editar" }).waitFor();
    await pagina.getByRole("button", { name: "Nueva plantilla" }).click();
    const editor = pagina.getByRole("dialog", { name: "Nueva plantilla" });
    // Each dialog's own way out, as it names it.
    await editor.getByRole("button", { name: "Cerrar plantillas" }).waitFor();
    assert.equal(await editor.getByRole("button", { name: "Cancelar" }).count(), 0);
    await editor.getByLabel("Código").fill("e2e-cobro");
    await editor.getByLabel("Nombre de plantilla").fill("Cobro a cliente");
    for (const [n, cuenta] of [[1, "1041"], [2, "1212"]]) {
      const campo = editor.getByRole("combobox", { name: `Cuenta · línea ${n}` });
      await campo.fill(cuenta);
      await editor.getByRole("option", { name: new RegExp(`^${cuenta}\\b`) }).first().click();
    }
    await editor.getByRole("textbox", { name: "Fórmula de la línea 1" }).fill("B1");
    await editor.getByLabel("Prueba de B1").fill("10");
    // The second line takes the first one's amount through the formula dialog.
    await editor.getByRole("button", { name: "Editar fórmula de la línea 2" }).click();
    const fx = pagina.getByRole("dialog", { name: "Fórmula de L2" });
    await fx.getByRole("button", { name: "Cerrar editor de fórmula" }).waitFor();
    await fx.getByRole("button", { name: "Cancelar" }).waitFor();
    await fx.getByRole("button", { name: /^L1 · 1041/ }).click();
    assert.equal(await fx.getByLabel("Expresión de la fórmula").inputValue(), "L1");
    await fx.getByText("PEN 10.00", { exact: true }).waitFor();
    await fx.getByRole("button", { name: "Aplicar fórmula" }).click();
    await fx.waitFor({ state: "detached" });
    assert.equal(await editor.getByRole("textbox", { name: "Fórmula de la línea 2" }).inputValue(), "L1");
    await editor.getByText("Diferencia 0.00").waitFor();
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "comprobantes_plantilla_editor.png") });
    await editor.getByRole("button", { name: "Guardar plantilla" }).click();
    await editor.waitFor({ state: "detached" });
    await pagina.getByText("Plantilla E2E-COBRO guardada.").waitFor();
    await pagina.getByRole("cell", { name: "E2E-COBRO", exact: true }).waitFor();

    // The editor posts only with the day's quote at hand, even in the accounting currency.
    await exigir("guardar_cambio", { ruc: RUC, fecha: "2024-03-01", compra: "3.700", venta: "3.710", revision: null });
    await navegacion.getByRole("button", { name: "Asientos contables" }).click();
    await pagina.getByRole("button", { name: "Usar plantilla" }).click();
    const usar = pagina.getByRole("dialog", { name: "Usar plantilla" });
    await usar.getByRole("combobox", { name: "Plantilla" }).fill("E2E-COBRO");
    await usar.getByRole("option", { name: /^E2E-COBRO · Cobro a cliente/ }).click();
    await usar.getByLabel("Valor de B1").fill("250");
    await usar.getByRole("button", { name: "Aplicar al asiento" }).click();
    await usar.waitFor({ state: "detached" });
    await pagina.screenshot({ path: path.join(ARTEFACTOS, "comprobantes_plantilla.png"), fullPage: true });
    await pagina.getByRole("button", { name: "Contabilizar comprobante" }).click();
    let publicado;
    for (let i = 0; i < 60 && !publicado; i++) {
      publicado = (await diario()).find((c) => c.glosa.includes("Cobro a cliente"));
      if (!publicado) await pagina.waitForTimeout(500);
    }
    assert.ok(publicado, "the voucher from the template was posted");
    assert.deepEqual(publicado.lineas.map((l) => [l.cuenta, l.debe, l.haber]), [["1041", "250.00", "0.00"], ["1212", "0.00", "250.00"]]);
    assert.deepEqual(fallosDePagina, []);
  });
});
