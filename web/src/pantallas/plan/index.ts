// What the workspace mounts for the section "plan".
export { PantallaPlan, type PropsPantallaPlan } from "./PantallaPlan";
