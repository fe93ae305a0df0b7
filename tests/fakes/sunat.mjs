// A loopback stand-in for SUNAT's security, SIRE and contributor services.
//   node tests/fakes/sunat.mjs --escenario E.json --registro R.jsonl
// listens on a free port of 127.0.0.1 and prints "http://127.0.0.1:PORT" once it does.
// The scenario maps "METHOD /path" to a list of answers, given out in order, the last one
// repeating: {estado, cabeceras, cuerpo | cuerpo64 | relleno, demora}. `cuerpo` is sent as
// it is when it is a string and as JSON otherwise; `cuerpo64` is base64 bytes; `relleno` is
// a number of bytes, or {bytes, inicio} to begin them with a text; `demora` is milliseconds
// before the answer. Unknown paths get 404. Every request is logged as one JSON line:
// {metodo, ruta, consulta, cabeceras, formulario, cuerpo}, query and form as ordered pairs.
import { appendFileSync, readFileSync } from "node:fs";
import { createServer } from "node:http";

function argumento(nombre) {
  const i = process.argv.indexOf(nombre);
  return i > 0 ? process.argv[i + 1] : undefined;
}

const escenario = JSON.parse(readFileSync(argumento("--escenario"), "utf8"));
const registro = argumento("--registro");
const vistos = new Map();

function pares(texto) {
  return [...new URLSearchParams(texto)].map(([clave, valor]) => [clave, valor]);
}

function cuerpoDe(respuesta) {
  if (respuesta.cuerpo64 !== undefined) return Buffer.from(respuesta.cuerpo64, "base64");
  if (respuesta.relleno !== undefined) {
    const { bytes, inicio = "" } = typeof respuesta.relleno === "number" ? { bytes: respuesta.relleno } : respuesta.relleno;
    const b = Buffer.alloc(bytes, "x");
    b.write(inicio, 0, "latin1");
    return b;
  }
  if (respuesta.cuerpo === undefined) return Buffer.alloc(0);
  return Buffer.from(typeof respuesta.cuerpo === "string" ? respuesta.cuerpo : JSON.stringify(respuesta.cuerpo));
}

const servidor = createServer((peticion, contestacion) => {
  const trozos = [];
  peticion.on("data", (t) => trozos.push(t));
  peticion.on("end", () => {
    const url = new URL(peticion.url, "http://127.0.0.1");
    const cuerpo = Buffer.concat(trozos).toString("utf8");
    const tipo = peticion.headers["content-type"] ?? "";
    if (registro) {
      const linea = {
        metodo: peticion.method,
        ruta: url.pathname,
        consulta: pares(url.search),
        cabeceras: peticion.headers,
        formulario: tipo.startsWith("application/x-www-form-urlencoded") ? pares(cuerpo) : null,
        cuerpo: cuerpo === "" ? null : cuerpo,
      };
      appendFileSync(registro, JSON.stringify(linea) + "\n");
    }
    const clave = `${peticion.method} ${url.pathname}`;
    const respuestas = escenario[clave];
    if (!respuestas || respuestas.length === 0) {
      contestacion.writeHead(404, { "content-type": "application/json" });
      contestacion.end(JSON.stringify({ error: "not_found" }));
      return;
    }
    const n = vistos.get(clave) ?? 0;
    vistos.set(clave, n + 1);
    const respuesta = respuestas[Math.min(n, respuestas.length - 1)];
    const enviar = () => {
      const datos = cuerpoDe(respuesta);
      contestacion.writeHead(respuesta.estado ?? 200, {
        "content-type": typeof respuesta.cuerpo === "object" ? "application/json" : "application/octet-stream",
        "content-length": datos.length,
        ...(respuesta.cabeceras ?? {}),
      });
      contestacion.end(datos);
    };
    if (respuesta.demora) setTimeout(enviar, respuesta.demora);
    else enviar();
  });
});

servidor.keepAliveTimeout = 1000;
servidor.listen(0, "127.0.0.1", () => {
  process.stdout.write(`http://127.0.0.1:${servidor.address().port}\n`);
});
process.on("SIGTERM", () => process.exit(0));
