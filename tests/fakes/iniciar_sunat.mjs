// Runs the fake SUNAT of sunat.mjs for a browser run: the scenario in a temporary folder, the
// address it listens on, its request log, and the program settings that point at it.
import { spawn } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

export async function iniciarSunatFalso(escenario) {
  const carpeta = await mkdtemp(path.join(tmpdir(), "zulk-sunat-"));
  const archivo = path.join(carpeta, "escenario.json");
  const registro = path.join(carpeta, "registro.jsonl");
  await writeFile(archivo, JSON.stringify(escenario));
  const hijo = spawn(process.execPath, [fileURLToPath(new URL("./sunat.mjs", import.meta.url)), "--escenario", archivo, "--registro", registro], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve, reject) => {
    createInterface({ input: hijo.stdout }).once("line", resolve);
    hijo.once("exit", () => reject(new Error("El SUNAT simulado terminó antes de escuchar.")));
  });
  return {
    url,
    entorno: { ZULK_SUNAT_SEGURIDAD: url, ZULK_SUNAT_SIRE: url, ZULK_SUNAT_CONTRIBUYENTE: url },
    async registro() {
      const texto = await readFile(registro, "utf8").catch(() => "");
      return texto.split("\n").filter((l) => l !== "").map((l) => JSON.parse(l));
    },
    async detener() {
      hijo.kill("SIGTERM");
      await rm(carpeta, { recursive: true, force: true });
    },
  };
}
