// The period package's worker: reads the months of several months and writes the package's files
// off the page thread (trabajosPaquete.ts).
import { atenderTrabajos } from "../../lib/reportes/trabajos/atender";
import { trabajoLecturaPaquete, trabajoPaquete, trabajoPdfsPaquete } from "./trabajosPaquete";

atenderTrabajos([trabajoPaquete, trabajoPdfsPaquete, trabajoLecturaPaquete]);
