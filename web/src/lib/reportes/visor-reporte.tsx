// The PDF viewer of the preview: PDF.js pages on one canvas, page and zoom controls, and printing.
import { ChevronLeft, ChevronRight, Printer, ZoomIn, ZoomOut } from "lucide-react";
import type { PDFDocumentProxy, RenderTask } from "pdfjs-dist/legacy/build/pdf.mjs";
import { pdfJs } from "../pdfjs";
import { useEffect, useRef, useState } from "react";
import { textoDeFallo } from "../invocar";
import { Alerta, Boton, LineaCarga } from "../ui";
import {
  ampliar,
  CLASE_IMPRESION,
  ESCALA_IMPRESION,
  escalaVista,
  IMPRIMIR,
  imprimirPaginas,
  leerPagina,
  puedeAmpliar,
  puedeReducir,
  reducir,
  SIN_IMAGEN,
  ZOOM_INICIAL,
  type Impresora,
} from "./visor";

const ESPERA_IMPRESION = 2000;

function lienzoAPng(lienzo: HTMLCanvasElement): Promise<Blob | null> {
  return new Promise((resolver) => lienzo.toBlob(resolver, "image/png"));
}

export function VisorReporte({ archivo }: { archivo: Blob }) {
  const [documento, setDocumento] = useState<PDFDocumentProxy | null>(null);
  const [error, setError] = useState("");
  const [pagina, setPagina] = useState(1);
  const [campo, setCampo] = useState("1");
  const [zoom, setZoom] = useState(ZOOM_INICIAL);
  const [impresion, setImpresion] = useState(IMPRIMIR);
  const [falloImpresion, setFalloImpresion] = useState("");
  const lienzo = useRef<HTMLCanvasElement>(null);
  const area = useRef<HTMLDivElement>(null);
  const cancelarImpresion = useRef<(() => void) | null>(null);

  useEffect(() => {
    let vigente = true;
    let abierto: PDFDocumentProxy | null = null;
    setDocumento(null);
    setError("");
    setPagina(1);
    setCampo("1");
    (async () => {
      const pdfjs = await pdfJs();
      const datos = new Uint8Array(await archivo.arrayBuffer());
      const doc = await pdfjs.getDocument({ data: datos, isEvalSupported: false }).promise;
      if (!vigente) return void doc.destroy();
      abierto = doc;
      setDocumento(doc);
    })().catch((e) => vigente && setError(textoDeFallo(e)));
    return () => {
      vigente = false;
      cancelarImpresion.current?.();
      void abierto?.destroy();
    };
  }, [archivo]);

  useEffect(() => {
    if (!documento || !lienzo.current) return;
    let tarea: RenderTask | null = null;
    let vigente = true;
    area.current?.scrollTo({ top: 0 });
    (async () => {
      const p = await documento.getPage(pagina);
      if (!vigente || !lienzo.current) return;
      const vista = p.getViewport({ scale: escalaVista(zoom) });
      const l = lienzo.current;
      l.width = Math.floor(vista.width);
      l.height = Math.floor(vista.height);
      tarea = p.render({ canvas: l, viewport: vista });
      await tarea.promise;
    })().catch((e) => {
      // A render cancelled by a newer page or zoom is not a failure.
      if (vigente && (e as { name?: string })?.name !== "RenderingCancelledException") setError(textoDeFallo(e));
    });
    return () => {
      vigente = false;
      tarea?.cancel();
    };
  }, [documento, pagina, zoom]);

  if (error) return <Alerta texto={error} />;
  if (!documento) return <LineaCarga texto="Abriendo PDF…" />;
  const paginas = documento.numPages;
  const ir = (n: number) => {
    setPagina(n);
    setCampo(String(n));
  };

  const imprimir = async () => {
    if (cancelarImpresion.current) return;
    let cancelada = false;
    let alImprimir: (() => void) | null = null;
    cancelarImpresion.current = () => {
      cancelada = true;
      alImprimir?.();
    };
    const estilo = document.createElement("style");
    const hoja = document.createElement("div");
    hoja.className = CLASE_IMPRESION;
    hoja.setAttribute("aria-label", "Impresión del informe");
    hoja.setAttribute("aria-hidden", "true");
    document.head.append(estilo);
    document.body.append(hoja);
    const impresora: Impresora = {
      async imagen(n) {
        const p = await documento.getPage(n);
        const vista = p.getViewport({ scale: ESCALA_IMPRESION });
        const l = document.createElement("canvas");
        l.width = Math.floor(vista.width);
        l.height = Math.floor(vista.height);
        await p.render({ canvas: l, viewport: vista, intent: "print" }).promise;
        const png = await lienzoAPng(l);
        l.width = l.height = 0;
        return png ? { png, ancho: vista.width, alto: vista.height } : null;
      },
      estilo: (css) => (estilo.textContent = css),
      async agregar(enlace) {
        const img = document.createElement("img");
        img.alt = "";
        img.src = enlace;
        hoja.append(img);
        await img.decode().catch(() => {
          throw new Error(SIN_IMAGEN);
        });
      },
      imprimir: () =>
        new Promise<void>((resolver) => {
          let empezada = false;
          const fin = () => {
            window.removeEventListener("beforeprint", alEmpezar);
            window.removeEventListener("afterprint", fin);
            resolver();
          };
          const alEmpezar = () => (empezada = true);
          alImprimir = fin;
          window.addEventListener("beforeprint", alEmpezar);
          window.addEventListener("afterprint", fin);
          window.print();
          // Chromium prints inside print(); WebKit prints after it returns, between beforeprint and
          // afterprint. No beforeprint soon after the dialog closed means the user cancelled it.
          setTimeout(() => !empezada && fin(), ESPERA_IMPRESION);
        }),
      vaciar: () => {
        hoja.remove();
        estilo.remove();
      },
      crearEnlace: (png) => URL.createObjectURL(png),
      liberarEnlace: (enlace) => URL.revokeObjectURL(enlace),
    };
    try {
      setFalloImpresion("");
      await imprimirPaginas(paginas, impresora, setImpresion, () => cancelada);
    } catch (e) {
      setFalloImpresion(textoDeFallo(e));
    } finally {
      cancelarImpresion.current = null;
    }
  };

  const imprimiendo = impresion !== IMPRIMIR;
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2">
      <div className="flex flex-wrap items-center gap-2 text-sm">
        <Boton variante="contorno" tamano="icono" aria-label="Página anterior" title="Página anterior" disabled={pagina <= 1} onClick={() => ir(pagina - 1)}>
          <ChevronLeft aria-hidden />
        </Boton>
        <label className="flex items-center gap-1">
          <span className="sr-only">Página</span>
          <input
            className="h-8 w-14 rounded-md border border-input bg-card px-2 text-right tabular-nums"
            inputMode="numeric"
            value={campo}
            onChange={(e) => {
              setCampo(e.target.value);
              const n = leerPagina(e.target.value, paginas);
              if (n !== null) setPagina(n);
            }}
            onBlur={() => setCampo(String(pagina))}
          />
          {` de ${paginas}`}
        </label>
        <Boton variante="contorno" tamano="icono" aria-label="Página siguiente" title="Página siguiente" disabled={pagina >= paginas} onClick={() => ir(pagina + 1)}>
          <ChevronRight aria-hidden />
        </Boton>
        <span className="mx-2 h-5 border-l" />
        <Boton variante="contorno" tamano="icono" aria-label="Reducir" title="Reducir" disabled={!puedeReducir(zoom)} onClick={() => setZoom(reducir)}>
          <ZoomOut aria-hidden />
        </Boton>
        <span className="w-12 text-center tabular-nums">{`${zoom} %`}</span>
        <Boton variante="contorno" tamano="icono" aria-label="Ampliar" title="Ampliar" disabled={!puedeAmpliar(zoom)} onClick={() => setZoom(ampliar)}>
          <ZoomIn aria-hidden />
        </Boton>
        <span className="mx-2 h-5 border-l" />
        <Boton variante="contorno" tamano="chico" disabled={imprimiendo} onClick={() => void imprimir()}>
          <Printer aria-hidden />
          {impresion}
        </Boton>
        {imprimiendo && (
          <Boton variante="fantasma" tamano="chico" onClick={() => cancelarImpresion.current?.()}>
            Cancelar
          </Boton>
        )}
      </div>
      <Alerta texto={falloImpresion} />
      <div ref={area} className="min-h-0 flex-1 overflow-auto rounded-md border bg-muted/40 p-3">
        <canvas ref={lienzo} className="mx-auto block bg-white shadow" style={{ width: `${zoom}%` }} />
      </div>
    </div>
  );
}
