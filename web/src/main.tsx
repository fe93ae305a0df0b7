// The page's entry: one root in #root, in strict mode, the theme around the start flow.
import "./index.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { tomarToken } from "./lib/invocar";
import { ProveedorTema } from "./lib/tema";
import { FlujoInicio } from "./pantallas/inicio/FlujoInicio";

// Before anything renders, so the token leaves the visible address at once.
tomarToken();

const raiz = document.getElementById("root");
if (!raiz) throw new Error("Falta el elemento root");

createRoot(raiz).render(
  <StrictMode>
    <ProveedorTema>
      <FlujoInicio />
    </ProveedorTema>
  </StrictMode>,
);
