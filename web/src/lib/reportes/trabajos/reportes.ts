// The reports' job: a workbook, a PDF or a ZIP of them, with its progress texts; the rows that
// come in batches are asked of the page thread one batch at a time.
import { generadores } from "../generadores";
import { generar, type Solicitud } from "../generar";
import { escribirArchivo, type Trabajo } from "./trabajo";

export const trabajoReportes: Trabajo<Solicitud> = {
  clave: "reportes",
  ejecutar: (s, hilo) => escribirArchivo(hilo, (salida) => generar(s, generadores, (avance) => hilo.enviar({ avance }), salida, hilo.filas)),
};
