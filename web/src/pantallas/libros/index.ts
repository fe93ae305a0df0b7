export { PantallaBalance } from "./PantallaBalance";
export { PantallaDiario } from "./PantallaDiario";
export { PantallaMayor } from "./PantallaMayor";
