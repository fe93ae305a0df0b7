// What the workspace mounts for the section "subdiarios".
export { PantallaSubdiarios, type PropsPantallaSubdiarios } from "./PantallaSubdiarios";
