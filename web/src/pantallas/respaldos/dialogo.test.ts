import { describe, expect, it } from "vitest";
import type { Panel } from "./api";
import { panelDePrueba as panel, RUC_A as A, RUC_B as B } from "./prueba";
import { accionEmpresa, envioDe, iniciales, solicitudProgramacion, type Abierto, type Envio } from "./dialogo";

const propia = { carpeta: "/mnt/alfa", hora: "21:30", conservar: 30 };
const compartido = { hora: "19:00", carpeta: "/mnt/todas", conservar: 10 };

describe("the values a dialog starts from", () => {
  it.each<[string, Partial<Panel>, Abierto, string | null, ReturnType<typeof iniciales>]>([
    ["a manual backup goes to the local folder", { ...compartido }, { modo: "manual" }, A, { carpeta: "/srv/zulk/respaldos", ruc: "", hora: "19:00", conservar: "10", empresas: [] }],
    ["a company backup proposes the active company", {}, { modo: "empresa" }, A, { carpeta: "/srv/zulk/respaldos", ruc: A, hora: "18:00", conservar: "14", empresas: [] }],
    ["an active company no longer on the server is not proposed", {}, { modo: "empresa" }, "20999999999", { carpeta: "/srv/zulk/respaldos", ruc: "", hora: "18:00", conservar: "14", empresas: [] }],
    ["a shared schedule starts from the one in force", { ...compartido, alcance: { empresas: [B] } }, { modo: "programar" }, null, { carpeta: "/mnt/todas", ruc: "", hora: "19:00", conservar: "10", empresas: [B] }],
    ["a company's schedule being edited starts from its own", { individuales: { [A]: propia } }, { modo: "individual", ruc: A }, B, { carpeta: "/mnt/alfa", ruc: A, hora: "21:30", conservar: "30", empresas: [] }],
    ["a new company schedule skips an active company that has one", { individuales: { [A]: propia } }, { modo: "individual" }, A, { carpeta: "/srv/zulk/respaldos", ruc: "", hora: "18:00", conservar: "14", empresas: [] }],
  ])("%s", (_, de, abierto, activa, esperado) => expect(iniciales(panel(de), abierto, activa)).toEqual(esperado));
});

describe("the dialog's button", () => {
  const base: Envio = { modo: "manual", verificado: false, accionEmpresa: "Importar empresa", elegida: false, ruc: "", confirmacion: "", password: "", porEmpresas: false, elegidas: 0, ausentes: 0 };
  it.each<[string, Partial<Envio>, ReturnType<typeof envioDe>]>([
    ["a backup", {}, { titulo: "Respaldar todo el servidor", envio: "Respaldar todo el servidor", habilitado: true }],
    ["a schedule saves the schedule", { modo: "individual" }, { titulo: "Horario por empresa", envio: "Guardar programación", habilitado: true }],
    ["a schedule by companies needs one chosen", { modo: "programar", porEmpresas: true }, { titulo: "Programar respaldos", envio: "Guardar programación", habilitado: false }],
    ["a schedule by companies without absent ones", { modo: "programar", porEmpresas: true, elegidas: 2, ausentes: 1 }, { titulo: "Programar respaldos", envio: "Guardar programación", habilitado: false }],
    ["a file to verify", { modo: "verificar" }, { titulo: "Verificar respaldo", envio: "Verificar respaldo", habilitado: true }],
    ["a verified file has no button of its own", { modo: "verificar", verificado: true }, { titulo: "Respaldo verificado", envio: null, habilitado: true }],
    ["a company restore needs the RUC typed and the password", { modo: "selectiva", elegida: true, ruc: A, confirmacion: A, password: "" }, { titulo: "Restaurar una empresa", envio: "Importar empresa", habilitado: false }],
    ["a company restore confirmed", { modo: "selectiva", elegida: true, ruc: A, confirmacion: A, password: "x" }, { titulo: "Restaurar una empresa", envio: "Importar empresa", habilitado: true }],
    ["a server restore needs RESTAURAR", { modo: "restaurar", confirmacion: "restaurar", password: "x" }, { titulo: "Restaurar el servidor", envio: "Restaurar el servidor", habilitado: false }],
    ["a server restore confirmed", { modo: "restaurar", confirmacion: "RESTAURAR", password: "x" }, { titulo: "Restaurar el servidor", envio: "Restaurar el servidor", habilitado: true }],
  ])("%s", (_, de, esperado) => expect(envioDe({ ...base, ...de })).toEqual(esperado));

  it.each([
    [true, "importar", "Reemplazar empresa"],
    [false, "importar", "Importar empresa"],
    [false, "recuperar", "Recuperar empresa"],
  ] as const)("a company on the server %s, %s", (enServidor, destino, texto) => expect(accionEmpresa(enServidor, destino)).toBe(texto));
});

describe("the schedule sent", () => {
  const tecleado = { ruc: A, carpeta: "/mnt/nueva", hora: "20:00", conservar: "5", clave: "una clave larga", porEmpresas: true, elegidas: [B] };
  const conAmbos = panel({ ...compartido, alcance: { empresas: [B] }, individuales: { [A]: propia } });
  it.each<[string, "programar" | "individual" | "desactivar", Abierto, ReturnType<typeof solicitudProgramacion>]>([
    ["a shared schedule of chosen companies", "programar", { modo: "programar" }, { individual: null, carpeta: "/mnt/nueva", hora: "20:00", conservar: 5, clave: "una clave larga", alcance: { empresas: [B] } }],
    ["a company's own schedule covers only it", "individual", { modo: "individual" }, { individual: A, carpeta: "/mnt/nueva", hora: "20:00", conservar: 5, clave: "una clave larga", alcance: "servidor" }],
    ["turning off the shared one keeps its folder, count and scope", "desactivar", { modo: "desactivar" }, { individual: null, carpeta: "/mnt/todas", hora: null, conservar: 10, clave: "", alcance: { empresas: [B] } }],
    ["turning off a company's keeps its own folder and count", "desactivar", { modo: "desactivar", ruc: A }, { individual: A, carpeta: "/mnt/alfa", hora: null, conservar: 30, clave: "", alcance: "servidor" }],
  ])("%s", (_, modo, inicial, esperado) => expect(solicitudProgramacion(conAmbos, modo, inicial, tecleado)).toEqual(esperado));

  it("turning off a shared schedule without a folder of its own uses the local one", () =>
    expect(solicitudProgramacion(panel({ hora: "19:00" }), "desactivar", { modo: "desactivar" }, tecleado)).toMatchObject({ carpeta: "/srv/zulk/respaldos", conservar: 7 }));
});
