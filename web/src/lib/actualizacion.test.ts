import { describe, expect, it } from "vitest";
import {
  buscarAlAbrir,
  estadoInicial,
  lineaAvance,
  lineasVersion,
  megabytes,
  pie,
  puedeInstalar,
  reducir,
  textoSinPublicacion,
  tituloBoton,
  tituloDialogo,
  type Accion,
  type Entradas,
  type EstadoActualizacion,
} from "./actualizacion";

const pub = { version: "0.2.10", notas: "Mejoras\nvarias", bytes: 52_345_678, sha256: "a".repeat(64) };
const servidorAdmin: Entradas = { servidor: true, administrador: true };
const servidorJefe: Entradas = { servidor: true, administrador: false };
const puesto: Entradas = { servidor: false, administrador: false, versionServidor: "0.2.3" };

const aplicar = (e: EstadoActualizacion, ...acciones: Accion[]) => acciones.reduce(reducir, e);
const encontrada = (puede: boolean, automatica = true): Accion => ({ tipo: "encontrada", publicacion: pub, automatica, puede });

describe("quién instala", () => {
  it.each([
    [servidorAdmin, true],
    [servidorJefe, false],
    [puesto, true],
  ])("%o → %s", (x, puede) => expect(puedeInstalar(x)).toBe(puede));
});

describe("la búsqueda", () => {
  it("el espacio de trabajo empieza buscando; la pantalla de inicio no busca hasta que se pide", () => {
    expect(estadoInicial(false).buscando).toBe(true);
    expect(buscarAlAbrir(estadoInicial(true))).toBe(true);
    expect(buscarAlAbrir(aplicar(estadoInicial(true), { tipo: "buscar" }))).toBe(false);
  });

  it("la búsqueda automática abre el diálogo solo para quien puede instalar", () => {
    expect(aplicar(estadoInicial(false), encontrada(true)).abierto).toBe(true);
    expect(aplicar(estadoInicial(false), encontrada(false)).abierto).toBe(false);
    expect(aplicar(estadoInicial(false), encontrada(true, false)).abierto).toBe(false);
    expect(aplicar(estadoInicial(false), { tipo: "encontrada", publicacion: null, automatica: true, puede: true }).abierto).toBe(false);
  });

  it("un fallo queda como texto y Buscar de nuevo lo limpia", () => {
    const e = aplicar(estadoInicial(true), { tipo: "buscar" }, { tipo: "fallo_busqueda", error: "Sin canal" });
    expect(e).toMatchObject({ buscando: false, error: "Sin canal" });
    expect(pie(e, puesto, false)?.buscarDeNuevo).toBe(true);
    expect(aplicar(e, { tipo: "buscar" }).error).toBeNull();
  });
});

describe("textos", () => {
  it("botón y encabezado", () => {
    const con = aplicar(estadoInicial(false), encontrada(true));
    expect(tituloBoton(con, servidorAdmin)).toBe("Zulk 0.2.10 disponible");
    expect(tituloBoton(estadoInicial(false), servidorAdmin)).toBe("Actualizaciones");
    expect(tituloBoton(con, { ...puesto, inicio: true, debeActualizar: true })).toBe("Actualizar este puesto");
    expect(tituloBoton(con, { ...puesto, inicio: true })).toBe("Buscar actualizaciones");
    expect(tituloDialogo(con)).toBe("Zulk 0.2.10 disponible");
    expect(tituloDialogo(aplicar(con, { tipo: "buscar" }))).toBe("Actualizaciones");
  });

  it("la versión del servidor solo en un puesto", () => {
    expect(lineasVersion("0.2.3", puesto)).toEqual(["Versión instalada 0.2.3 · Beta de Windows", "Servidor de la oficina · 0.2.3"]);
    expect(lineasVersion("0.2.3", { ...servidorAdmin, versionServidor: "0.2.3" })).toEqual(["Versión instalada 0.2.3 · Beta de Windows"]);
    expect(lineasVersion("0.2.3", { ...puesto, versionServidor: null })).toHaveLength(1);
  });

  it.each([
    [52_345_678, "52.3 MB"],
    [1_000_000, "1 MB"],
    [209_715_200, "209.7 MB"],
    [40_000, "0 MB"],
  ])("%d bytes → %s", (bytes, texto) => expect(megabytes(bytes)).toBe(texto));

  it("el avance muestra el porcentaje solo de la descarga", () => {
    expect(lineaAvance({ etapa: "Descargando instalador", hechos: 42, total: 100 })).toBe("Descargando instalador · 42 %");
    expect(lineaAvance({ etapa: "Cerrando Zulk…", hechos: 0, total: 0 })).toBe("Cerrando Zulk…");
  });

  it("sin publicación", () => {
    expect(textoSinPublicacion(true)).toBe("Todavía no hay una versión más reciente en el canal beta. Consulta al administrador de la oficina.");
    expect(textoSinPublicacion(false)).toBe("Ya tienes la versión más reciente de Zulk.");
  });
});

describe("confirmar e instalar", () => {
  const lista = aplicar(estadoInicial(false), encontrada(true));

  it("Descargar e instalar solo con la casilla marcada y la pantalla libre", () => {
    expect(pie(lista, servidorAdmin, false)).toEqual({ cerrar: "Recordarme después", buscarDeNuevo: false, instalar: { habilitado: false } });
    const marcada = aplicar(lista, { tipo: "confirmar", valor: true });
    expect(pie(marcada, servidorAdmin, false)?.instalar).toEqual({ habilitado: true });
    expect(pie(marcada, servidorAdmin, true)?.instalar).toEqual({ habilitado: false });
    expect(pie(marcada, servidorJefe, false)?.instalar).toBeNull();
    expect(pie(aplicar(estadoInicial(true), { tipo: "encontrada", publicacion: null, automatica: false, puede: true }), puesto, false)).toEqual({
      cerrar: "Cerrar",
      buscarDeNuevo: true,
      instalar: null,
    });
  });

  it("mientras instala no se cierra ni tiene pie; el avance llega al estado", () => {
    const instalando = aplicar(lista, { tipo: "confirmar", valor: true }, { tipo: "instalar" });
    expect(instalando.avance).toEqual({ etapa: "Preparando la actualización…", hechos: 0, total: 0 });
    expect(pie(instalando, servidorAdmin, false)).toBeNull();
    expect(aplicar(instalando, { tipo: "cerrar" }).abierto).toBe(true);
    expect(aplicar(instalando, { tipo: "avance", avance: { etapa: "Descargando instalador", hechos: 7, total: 100 } }).avance?.hechos).toBe(7);
  });

  it("un fallo de la instalación vuelve al pie con la casilla marcada; cerrar la desmarca", () => {
    const fallida = aplicar(lista, { tipo: "confirmar", valor: true }, { tipo: "instalar" }, { tipo: "fallo_instalacion", error: "La publicación ha cambiado. Vuelve a buscar actualizaciones." });
    expect(fallida).toMatchObject({ avance: null, confirmado: true, error: "La publicación ha cambiado. Vuelve a buscar actualizaciones." });
    expect(pie(fallida, servidorAdmin, false)).toEqual({ cerrar: "Recordarme después", buscarDeNuevo: true, instalar: { habilitado: true } });
    expect(aplicar(fallida, { tipo: "cerrar" })).toMatchObject({ abierto: false, confirmado: false });
    // A late progress line after the failure changes nothing.
    expect(aplicar(fallida, { tipo: "avance", avance: { etapa: "x", hechos: 1, total: 100 } }).avance).toBeNull();
  });
});
