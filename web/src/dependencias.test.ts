// The page's module graph: shared code in lib never reaches into a screen, and no module reaches
// itself through its imports (type imports included, since they tie the files together as well).
import { readFileSync, readdirSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const RAIZ = dirname(fileURLToPath(import.meta.url));

const IMPORTACION = /\b(?:from|import)\s*\(?\s*["'](\.[^"']+)["']/g;

/** The relative module names a file imports or re-exports, dynamic and inline type imports included. */
export function importaciones(texto: string): string[] {
  return [...texto.matchAll(IMPORTACION)].map((m) => m[1]);
}

/** Every group of modules that reach one another (Tarjan), each of two or more, sorted. */
export function ciclos(grafo: ReadonlyMap<string, readonly string[]>): string[][] {
  let siguiente = 0;
  const indice = new Map<string, number>();
  const bajo = new Map<string, number>();
  const pila: string[] = [];
  const enPila = new Set<string>();
  const grupos: string[][] = [];
  const visitar = (v: string) => {
    indice.set(v, siguiente);
    bajo.set(v, siguiente);
    siguiente += 1;
    pila.push(v);
    enPila.add(v);
    for (const w of grafo.get(v) ?? []) {
      if (!grafo.has(w)) continue;
      if (!indice.has(w)) {
        visitar(w);
        bajo.set(v, Math.min(bajo.get(v)!, bajo.get(w)!));
      } else if (enPila.has(w)) bajo.set(v, Math.min(bajo.get(v)!, indice.get(w)!));
    }
    if (bajo.get(v) !== indice.get(v)) return;
    const grupo: string[] = [];
    let w: string;
    do {
      w = pila.pop()!;
      enPila.delete(w);
      grupo.push(w);
    } while (w !== v);
    if (grupo.length > 1) grupos.push(grupo.sort());
  };
  for (const v of grafo.keys()) if (!indice.has(v)) visitar(v);
  return grupos.sort((a, b) => a[0].localeCompare(b[0]));
}

function fuentes(carpeta: string): string[] {
  return readdirSync(carpeta).flatMap((nombre) => {
    const ruta = join(carpeta, nombre);
    if (statSync(ruta).isDirectory()) return fuentes(ruta);
    return /\.tsx?$/.test(nombre) && !nombre.endsWith(".d.ts") ? [ruta] : [];
  });
}

const esPrueba = (ruta: string) => /\.test\.tsx?$|\.prueba\.ts$/.test(ruta);

function resolver(desde: string, especificador: string): string | null {
  const base = resolve(dirname(desde), especificador.replace(/\?.*$/, ""));
  for (const ruta of [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")]) {
    try {
      if (statSync(ruta).isFile() && /\.tsx?$/.test(ruta)) return relative(RAIZ, ruta);
    } catch {
      // Not this candidate.
    }
  }
  return null;
}

/** The page's code without its tests: each file with the files it imports, paths from web/src. */
function grafoDelCodigo(): Map<string, string[]> {
  const grafo = new Map<string, string[]>();
  for (const ruta of fuentes(RAIZ).filter((r) => !esPrueba(r))) {
    const destinos = importaciones(readFileSync(ruta, "utf8")).map((e) => resolver(ruta, e)).filter((r): r is string => r !== null);
    grafo.set(relative(RAIZ, ruta), [...new Set(destinos)]);
  }
  return grafo;
}

describe("the module graph reader", () => {
  it.each([
    ["a named import", 'import { a } from "./a";', ["./a"]],
    ["a type import over lines", 'import type {\n  A,\n  B,\n} from "../x/a";', ["../x/a"]],
    ["a re-export", 'export * from "../../lib/sire/control";', ["../../lib/sire/control"]],
    ["an inline type import", 'datos: import("./filas").FilaSire | null;', ["./filas"]],
    ["a lazy import", 'const { f } = await import("../ple/trabajo");', ["../ple/trabajo"]],
    ["a raw text asset", 'import tabla from "./sunat_tabla10.tsv?raw";', ["./sunat_tabla10.tsv?raw"]],
    ["a package is not a module of the page", 'import { z } from "zod";', []],
  ])("%s", (_caso, texto, esperado) => {
    expect(importaciones(texto)).toEqual(esperado);
  });

  it.each([
    ["a chain", [["a", ["b"]], ["b", ["c"]], ["c", []]], []],
    ["two files", [["a", ["b"]], ["b", ["a"]]], [["a", "b"]]],
    ["a ring of three beside a chain", [["a", ["b"]], ["b", ["c"]], ["c", ["a"]], ["d", ["a"]]], [["a", "b", "c"]]],
    ["two separate circles", [["a", ["b"]], ["b", ["a"]], ["x", ["y"]], ["y", ["x"]]], [["a", "b"], ["x", "y"]]],
  ] as [string, [string, string[]][], string[][]][])("%s", (_caso, aristas, esperado) => {
    expect(ciclos(new Map(aristas))).toEqual(esperado);
  });
});

describe("web/src", () => {
  const grafo = grafoDelCodigo();

  it("library code never imports a screen", () => {
    const desdeLib = [...grafo].filter(([f]) => f.startsWith("lib/")).filter(([, destinos]) => destinos.some((d) => d.startsWith("pantallas/")));
    expect(desdeLib.map(([f]) => f)).toEqual([]);
  });

  it("no module reaches itself through its imports", () => {
    expect(ciclos(grafo)).toEqual([]);
  });
});
