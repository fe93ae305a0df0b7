// What the workspace mounts: the exchange-rate screen and the import state it keeps.
export { PantallaCambios, type ImportacionPeriodo } from "./PantallaCambios";
export { crearImportacion, type ControlImportacion, type EstadoImportacion } from "./importacion";
export { apiCambios } from "./api";
