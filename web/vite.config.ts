// Builds the page that the program embeds and serves at zulk://app/ and http://127.0.0.1:PORT/.
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// The program's version, from its one home: the page is built into that program.
const version = /project\(zulk VERSION ([0-9.]+)/.exec(readFileSync(new URL("../CMakeLists.txt", import.meta.url), "utf8"))?.[1];
if (!version) throw new Error("CMakeLists.txt names no project version");

// For `npx vite` against a running `zulk --headless`: ZULK_PROGRAMA=http://127.0.0.1:PORT.
// The program refuses a foreign Host or Origin, so the proxy presents the program's own.
const programa = process.env.ZULK_PROGRAMA;
const proxy = programa
  ? Object.fromEntries(
      ["/invocar", "/plataforma"].map((ruta) => [
        ruta,
        {
          target: programa,
          changeOrigin: true,
          configure: (p: { on(evento: "proxyReq", f: (peticion: { removeHeader(nombre: string): void }) => void): void }) =>
            p.on("proxyReq", (peticion) => peticion.removeHeader("origin")),
        },
      ]),
    )
  : undefined;

export default defineConfig({
  // Relative asset addresses serve both origins.
  base: "./",
  plugins: [react(), tailwindcss()],
  define: { __ZULK_VERSION__: JSON.stringify(version) },
  build: {
    // The program embeds every file: no size-based inlining decisions, no external fetches.
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2000,
  },
  server: { proxy },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
    // The file tests deflate and parse megabytes; on a loaded machine 5 s is not a fault.
    testTimeout: 30_000,
    // The PDF writer under test is pdfkit's browser build, the one the report worker runs.
    alias: [{ find: /^pdfkit$/, replacement: fileURLToPath(new URL("./node_modules/pdfkit/js/pdfkit.browser.mjs", import.meta.url)) }],
  },
});
