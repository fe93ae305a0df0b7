// The report worker: runs each job off the page thread, by the kind its message names.
import { trabajoArchivo } from "./trabajos/archivos";
import { atenderTrabajos } from "./trabajos/atender";
import { trabajoPle } from "./trabajos/ple";
import { trabajoPreparar } from "./trabajos/preparar";
import { trabajoReportes } from "./trabajos/reportes";

atenderTrabajos([trabajoReportes, trabajoPle, trabajoArchivo, trabajoPreparar]);
