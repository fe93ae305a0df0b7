// What the workspace mounts: the selection state and the two dialogs.
export { DialogoEmpresa, type PropsDialogoEmpresa } from "./DialogoEmpresa";
export { CredencialesSire, CamposCredenciales, camposCredenciales, leerCredenciales } from "./CredencialesSire";
export { DialogoPeriodo } from "./DialogoPeriodo";
export { useSeleccion, type EmpresaActiva, type Seleccion, type Dialogo } from "./useSeleccion";
export { normalizar, filtrarEmpresas, type FilaEmpresa } from "./texto";
