// `restaurar_empresa`: one company replaced, imported or brought back from a company or a
// server backup, in one transaction of the superuser pool. Other companies' sessions keep
// working: the restore takes row and table locks of this company only.
#include "respaldos/restauracion_empresa.hpp"

#include <algorithm>
#include <array>
#include <set>

#include <fmt/format.h>

#include "comandos/argumentos.hpp"
#include "comun/secreto.hpp"
#include "db/pool.hpp"
#include "respaldos/carga.hpp"
#include "respaldos/datos.hpp"
#include "respaldos/escritura.hpp"
#include "respaldos/historial.hpp"
#include "respaldos/operacion.hpp"

namespace zulk::respaldos {

namespace {

namespace fs = std::filesystem;

enum class Modo { reemplazar, importar, recuperar };
constexpr auto declaracion(comandos::Tipo<Modo>) {
  return comandos::nombres<Modo>("Modo", "reemplazar", "importar", "recuperar");
}

struct Destino {
  std::string ruc;
  Modo modo = Modo::reemplazar;
  std::optional<std::string> actual;
};
constexpr auto declaracion(comandos::Tipo<Destino>) {
  return comandos::registro("Destino", comandos::requerido("ruc", &Destino::ruc),
                            comandos::requerido("modo", &Destino::modo), comandos::opcional("actual", &Destino::actual));
}

struct ResultadoEmpresa {
  std::string ruc;
  std::string nombre;
  std::optional<std::string> anterior;
  std::int64_t comprobantes = 0;
  std::int64_t documentos = 0;
  std::int64_t periodos = 0;
};
constexpr auto declaracion(comandos::Tipo<ResultadoEmpresa>) {
  using comandos::requerido;
  return comandos::registro("ResultadoEmpresa", requerido("ruc", &ResultadoEmpresa::ruc),
                            requerido("nombre", &ResultadoEmpresa::nombre),
                            requerido("anterior", &ResultadoEmpresa::anterior),
                            requerido("comprobantes", &ResultadoEmpresa::comprobantes),
                            requerido("documentos", &ResultadoEmpresa::documentos),
                            requerido("periodos", &ResultadoEmpresa::periodos));
}

constexpr std::string_view archivo_cambiado = "El archivo cambió después de verificarlo. Vuelve a revisarlo.";

std::string_view texto_de_modo(Modo m) {
  switch (m) {
    case Modo::reemplazar: return "Reemplazo de empresa";
    case Modo::importar: return "Importación de empresa";
    case Modo::recuperar: return "Recuperación de empresa";
  }
  return "";
}

// The author columns and the origin columns that keep a foreign author's identity.
struct Autor {
  std::string_view tabla, columna, origen;
};
constexpr std::array<Autor, 7> autores{{{"comprobantes", "usuario", "autor_origen"},
                                        {"comprobantes_eliminados", "eliminado_por", "autor_origen"},
                                        {"historial_comprobantes", "modificado_por", "autor_origen"},
                                        {"documentos_tributarios", "usuario", "autor_origen"},
                                        {"lotes_asientos", "usuario", "autor_origen"},
                                        {"lotes_asientos", "revertido_por", "reversion_origen"},
                                        {"sustentos_documento", "usuario", "autor_origen"}}};

// The tables whose ids are drawn again where they would collide, with the keys of
// sire_historial.detalle that name them.
struct Renumerada {
  std::string_view tabla;
  std::vector<std::string_view> claves;
};
const std::array<Renumerada, 3> renumeradas{{{"sire_soportes", {"archivo", "RCE", "RVIE"}},
                                             {"sire_revisiones", {"revision"}},
                                             {"sire_historial", {}}}};

bool renumerada(std::string_view t) {
  return t == "sire_soportes" || t == "sire_revisiones" || t == "sire_historial";
}

struct Pedido {
  fs::path ruta;
  std::string_view clave;
  std::string_view huella;
  Destino destino;
  std::string usuario_id;
  std::optional<plataforma::Uuid> presencia;
  fs::path respaldos;
  const comandos::Canal* avance;
};

void avisar(const Pedido& p, std::string_view etapa) {
  if (p.avance) comandos::avisar_avance(*p.avance, etapa);
}

// The company tables of the list this database has, in list order.
std::vector<std::string> tablas_de_empresa(const std::set<std::string>& existentes) {
  std::vector<std::string> r;
  for (const auto t : tablas_publicas)
    if (tabla_por_ruc(t) && existentes.contains(std::string(t))) r.emplace_back(t);
  return r;
}

std::string filtro_de(std::string_view tabla, std::string_view ruc) {
  return tabla == "historial_comprobantes"
             ? fmt::format("comprobante IN (SELECT id FROM public.comprobantes WHERE ruc='{}')", ruc)
             : fmt::format("ruc='{}'", ruc);
}

// Authors of this server keep their ids; a foreign author's rows go to the restoring
// administrator with the author's identity in the origin column.
Intento<void> mapear_autores(db::Conexion& c, const Pedido& p, bool servidor, const std::set<std::string>& existentes) {
  if (servidor)
    if (auto r = ejecutar_sql_respaldo(c,
                                       "CREATE TEMP TABLE nombres_origen ON COMMIT DROP AS\n"
                                       "      SELECT id,nombre_completo FROM pg_temp.copia_usuarios_sistema;\n"
                                       "      DROP TABLE pg_temp.copia_usuarios_sistema;\n"
                                       "      CREATE UNIQUE INDEX ON nombres_origen(id);");
        !r)
      return r;
  for (const auto& a : autores) {
    if (!existentes.contains(std::string(a.tabla))) continue;
    const std::string copia = fmt::format("pg_temp.copia_{}", a.tabla);
    if (servidor)
      if (auto r = ejecutar_sql_respaldo(
              c, fmt::format("UPDATE {0} x SET {1}=jsonb_build_object('id',u.id,'nombre',u.nombre_completo)\n"
                             "        FROM pg_temp.nombres_origen u WHERE x.{2}=u.id AND x.{1} IS NULL",
                             copia, a.origen, a.columna));
          !r)
        return r;
    auto falta = c.ejecutar(fmt::format("SELECT EXISTS(SELECT FROM {} WHERE {} IS NOT NULL AND\n"
                                        "        ({}->>'id' IS NULL OR {}->>'nombre' IS NULL))",
                                        copia, a.columna, a.origen, a.origen));
    if (!falta) return falla_bd(falta.error());
    if (falta->texto(0, 0) == "t") return falla("Falta la identidad de un autor en el respaldo.");
    auto r = c.ejecutar(
        fmt::format("UPDATE {0} x SET {1}=coalesce(u.id,$1::uuid),{2}=CASE WHEN u.id IS NULL THEN x.{2} END\n"
                    "        FROM (SELECT DISTINCT a.{2} dato,b.id FROM {0} a LEFT JOIN public.usuarios_sistema b\n"
                    "        ON b.id=(a.{2}->>'id')::uuid WHERE a.{1} IS NOT NULL) u\n"
                    "        WHERE x.{2}=u.dato AND x.{1} IS NOT NULL",
                    copia, a.columna, a.origen),
        p.usuario_id);
    if (!r) return falla_bd(r.error());
  }
  return {};
}

// Staged ids of the SIRE tables that are in use here, or not below the sequence, are drawn
// again in their order; sire_historial's references follow.
Intento<void> renumerar(db::Conexion& c, const std::set<std::string>& existentes) {
  for (const auto& t : renumeradas) {
    if (!existentes.contains(std::string(t.tabla))) continue;
    const std::string copia = fmt::format("pg_temp.copia_{}", t.tabla);
    auto choca = c.ejecutar(
        fmt::format("SELECT EXISTS(SELECT FROM {0} x JOIN public.{1} y USING(id))\n"
                    "        OR EXISTS(SELECT FROM {0} WHERE id >= (SELECT last_value+is_called::int FROM public.{1}_id_seq))",
                    copia, t.tabla));
    if (!choca) return falla_bd(choca.error());
    if (choca->texto(0, 0) != "t") continue;
    if (auto r = ejecutar_sql_respaldo(
            c, fmt::format("CREATE TEMP TABLE mapa_{0} ON COMMIT DROP AS SELECT id,\n"
                           "        nextval('public.{0}_id_seq') nuevo FROM {1} ORDER BY id;\n"
                           "        CREATE UNIQUE INDEX ON mapa_{0}(id);\n"
                           "        UPDATE {1} t SET id=m.nuevo FROM pg_temp.mapa_{0} m WHERE t.id=m.id;",
                           t.tabla, copia));
        !r)
      return r;
    if (!existentes.contains("sire_historial")) continue;
    for (const auto k : t.claves)
      if (auto r = ejecutar_sql_respaldo(
              c, fmt::format("UPDATE pg_temp.copia_sire_historial h\n"
                             "        SET detalle=jsonb_set(h.detalle,ARRAY['{0}'],to_jsonb(m.nuevo::text))\n"
                             "        FROM pg_temp.mapa_{1} m WHERE h.detalle->>'{0}'=m.id::text",
                             k, t.tabla));
          !r)
        return r;
  }
  return {};
}

// The staged rows into the live tables; periods closed for SIRE in the file are closed
// again afterwards, and the users' last places of work come back where their period is.
Intento<void> escribir_empresa(db::Conexion& c, std::string_view ruc, const std::vector<std::string>& tablas) {
  for (const auto& t : tablas) {
    if (t == "empresas") continue;
    auto columnas = columnas_de(c, "public." + t);
    if (!columnas) return std::unexpected(columnas.error());
    const std::string cols = lista_columnas(*columnas);
    std::string lista;
    for (const auto& col : *columnas) lista += (lista.empty() ? "" : ",") + (col.nombre == "cerrado_sire" && t == "periodos" ? std::string("false") : col.sql);
    if (auto r = ejecutar_sql_respaldo(
            c, fmt::format("INSERT INTO public.{0} ({1}) {2} SELECT {3}\n        FROM pg_temp.copia_{0} WHERE {4}", t, cols,
                           renumerada(t) ? "OVERRIDING SYSTEM VALUE" : "", lista, filtro_de(t, ruc)));
        !r)
      return r;
  }
  for (const std::string_view t : {"plan_cuentas", "asientos", "clientes"}) {
    const std::string destino = fmt::format("empresa_{}.{}", ruc, t);
    auto cols = columnas_respaldo(c, destino);
    if (!cols) return std::unexpected(cols.error());
    if (auto r = ejecutar_sql_respaldo(
            c, fmt::format("DELETE FROM {0}; INSERT INTO {0} ({1}) SELECT {1} FROM pg_temp.copia_{2};", destino, *cols, t));
        !r)
      return r;
  }
  return ejecutar_sql_respaldo(
      c, fmt::format("UPDATE public.periodos p SET cerrado_sire=true FROM pg_temp.copia_periodos x\n"
                     "        WHERE p.ruc='{0}' AND (p.ruc,p.ejercicio,p.mes)=(x.ruc,x.ejercicio,x.mes) AND x.cerrado_sire;\n"
                     "        INSERT INTO public.ultimo_trabajo(usuario_id,ruc,ejercicio,mes)\n"
                     "        SELECT usuario_id,ruc,ejercicio,mes FROM pg_temp.trabajos t WHERE t.ejercicio IS NOT NULL AND EXISTS(\n"
                     "        SELECT FROM public.periodos p WHERE (p.ruc,p.ejercicio,p.mes)=(t.ruc,t.ejercicio,t.mes))\n"
                     "        ON CONFLICT DO NOTHING;",
                     ruc));
}

// The transaction: checks, locks, the prior copy, staging, authors, renumbering, writing
// and the final comparison.
Intento<ResultadoEmpresa> restaurar_empresa_desde_respaldo(db::Pool& pool, const Pedido& p) {
  const std::string& ruc = p.destino.ruc;
  const bool reemplazo = p.destino.modo == Modo::reemplazar;
  if (!ruc_valido(ruc)) return falla(std::string(ruc_invalido));
  avisar(p, "Verificando la integridad del respaldo…");
  auto leido = leer_respaldo(p.ruta, p.clave);
  if (!leido) return std::unexpected(leido.error());
  if (leido->huella != p.huella) return falla(std::string(archivo_cambiado));
  if (std::count_if(leido->resumen.empresas.begin(), leido->resumen.empresas.end(),
                    [&](const auto& e) { return std::get<0>(e) == ruc; }) != 1)
    return falla(std::string(no_es_de_la_empresa));

  auto prestada = pool.tomar();
  if (!prestada) return falla_bd(prestada.error());
  db::Conexion& c = **prestada;
  auto hecho = [&]() -> Intento<ResultadoEmpresa> {
    if (auto r = c.comenzar(); !r) return falla_bd(r.error());
    if (auto r = c.ejecutar("SET LOCAL lock_timeout='5s'"); !r) return falla_bd(r.error());
    auto admin = c.ejecutar("SELECT EXISTS(SELECT FROM public.usuarios_sistema\n"
                            "        WHERE id=$1::uuid AND activo AND es_admin FOR SHARE)",
                            p.usuario_id);
    if (!admin) return falla_bd(admin.error());
    if (admin->texto(0, 0) != "t") return falla("Se requiere un administrador activo.");
    auto actual = c.ejecutar("SELECT razon_social FROM public.empresas WHERE ruc=$1 FOR UPDATE", ruc);
    if (!actual) return falla_bd(actual.error());
    if (reemplazo) {
      if (actual->filas() != 1 || !p.destino.actual || actual->texto(0, 0) != *p.destino.actual)
        return falla("La empresa de destino cambió. Vuelve a verificar su RUC y razón social.");
      if (auto r = c.ejecutar("SELECT 1 FROM public.periodos WHERE ruc=$1 FOR UPDATE", ruc); !r) return falla_bd(r.error());
    } else {
      if (actual->filas() != 0 || p.destino.actual)
        return falla("Ya hay una empresa con ese RUC. Revisa la opción de reemplazo.");
      if (auto r = ejecutar_sql_respaldo(c, esquema_de_empresa(ruc)); !r) return std::unexpected(r.error());
    }
    auto existentes = tablas_publicas_existentes(c);
    if (!existentes) return std::unexpected(existentes.error());
    std::string ocupada =
        "SELECT EXISTS(SELECT FROM public.presencia WHERE empresa=$1\n"
        "        AND sesion IS DISTINCT FROM $2::uuid AND ultima_conexion>now()-interval '75 seconds')";
    if (existentes->contains("sire_pedidos"))
      ocupada += "\n        OR EXISTS(SELECT FROM public.sire_pedidos WHERE ruc=$1 AND respuesta IS NULL AND creado>now()-interval '4 minutes')";
    auto otra = c.ejecutar(ocupada, ruc, p.presencia ? std::optional(p.presencia->texto()) : std::nullopt);
    if (!otra) return falla_bd(otra.error());
    if (otra->texto(0, 0) == "t")
      return falla("Otro puesto o una consulta SUNAT está trabajando en esta empresa. Espera y vuelve a intentarlo.");
    const auto tablas = tablas_de_empresa(*existentes);

    std::optional<std::string> anterior;
    if (reemplazo) {
      for (const auto& t : tablas_de_esquema(ruc))
        if (auto r = ejecutar_sql_respaldo(c, fmt::format("LOCK TABLE {} IN SHARE ROW EXCLUSIVE MODE", t)); !r)
          return std::unexpected(r.error());
      for (const auto& t : tablas) {
        if (t == "empresas" || t == "periodos") continue;
        auto r = c.ejecutar(fmt::format("SELECT count(*) FROM (SELECT 1 FROM public.{} WHERE {} FOR UPDATE) filas", t,
                                        t == "historial_comprobantes"
                                            ? "comprobante IN (SELECT id FROM public.comprobantes WHERE ruc=$1)"
                                            : "ruc=$1"),
                            ruc);
        if (!r) return falla_bd(r.error());
      }
      avisar(p, "Guardando una copia de la empresa actual…");
      // Its own snapshot, on a second connection: the locks above keep the rows as committed.
      auto copia = instantanea_respaldo(pool, {p.respaldos, "previo", p.clave, ruc, std::nullopt, nullptr});
      if (!copia)
        return falla("No se pudo guardar la copia previa de la empresa. No se reemplazaron los datos.", copia.error().texto);
      anterior = copia->string();
    }

    avisar(p, "Leyendo los datos de la empresa…");
    {
      CargaEmpresa carga(c, ruc);
      auto escenario = leer_respaldo(p.ruta, p.clave, &carga);
      if (!escenario) return std::unexpected(escenario.error());
      if (escenario->huella != p.huella) return falla(std::string(archivo_cambiado));
    }
    const Resumen& del_archivo = leido->resumen;
    const bool servidor = !del_archivo.individual;
    auto nombre = c.ejecutar("SELECT razon_social FROM pg_temp.copia_empresas WHERE ruc=$1", ruc);
    if (!nombre) return falla_bd(nombre.error());
    if (nombre->filas() != 1 ||
        std::find(del_archivo.empresas.begin(), del_archivo.empresas.end(),
                  std::tuple<std::string, std::string>(ruc, std::string(nombre->texto(0, 0)))) == del_archivo.empresas.end())
      return falla(std::string(no_es_de_la_empresa));
    auto ajenas = c.ejecutar(
        "DELETE FROM pg_temp.copia_historial_comprobantes h WHERE NOT EXISTS\n"
        "        (SELECT FROM pg_temp.copia_comprobantes c WHERE c.id=h.comprobante AND c.ruc=$1)",
        ruc);
    if (!ajenas) return falla_bd(ajenas.error());
    if (!servidor && ajenas->afectadas() > 0) return falla(std::string(no_es_de_la_empresa));

    avisar(p, "Importando los períodos, comprobantes y documentos…");
    if (auto r = mapear_autores(c, p, servidor, *existentes); !r) return std::unexpected(r.error());
    if (auto r = c.ejecutar("SELECT set_config('zulk.restaurando',$1,true)", ruc); !r) return falla_bd(r.error());
    // A new company's row fires the journals and templates of company creation; the
    // deletion below takes them away again, so that the file's own are what remains.
    auto fila = c.ejecutar(
        reemplazo ? "UPDATE public.empresas e SET razon_social=x.razon_social,domicilio=x.domicilio,\n"
                    "        moneda=x.moneda,ejercicio_inicial=x.ejercicio_inicial FROM pg_temp.copia_empresas x\n"
                    "        WHERE e.ruc=$1 AND x.ruc=e.ruc"
                  : "INSERT INTO public.empresas(ruc,razon_social,domicilio,moneda,ejercicio_inicial)\n"
                    "        SELECT ruc,razon_social,domicilio,moneda,ejercicio_inicial FROM pg_temp.copia_empresas WHERE ruc=$1",
        ruc);
    if (!fila) return falla_bd(fila.error());
    std::string borrar = fmt::format(
        "CREATE TEMP TABLE trabajos ON COMMIT DROP AS SELECT * FROM public.ultimo_trabajo WHERE ruc='{0}';\n"
        "        UPDATE public.periodos SET cerrado_sire=false WHERE ruc='{0}' AND cerrado_sire;",
        ruc);
    if (auto r = ejecutar_sql_respaldo(c, borrar); !r) return std::unexpected(r.error());
    for (auto t = tablas.rbegin(); t != tablas.rend(); ++t) {
      if (*t == "empresas" || *t == "historial_comprobantes") continue;
      if (auto r = c.ejecutar(fmt::format("DELETE FROM public.{} WHERE ruc=$1", *t), ruc); !r) return falla_bd(r.error());
    }
    if (auto r = renumerar(c, *existentes); !r) return std::unexpected(r.error());
    if (auto r = escribir_empresa(c, ruc, tablas); !r) return std::unexpected(r.error());
    // Statistics of the written rows before anything reads them: planned on those from before
    // the load, the rebuild and the checks below can scan one table once for each row of
    // another. They commit with the rows.
    std::set<std::string> escritas;
    for (const auto& t : tablas) escritas.insert("public." + t);
    for (auto& t : tablas_de_esquema(ruc)) escritas.insert(std::move(t));
    if (auto r = c.ejecutar_guion(sql_analizar(escritas)); !r) return falla_bd(r.error());
    // The derived tables are no part of a backup: made again from the written rows.
    if (auto r = c.ejecutar("SELECT zulk_derivados.rehacer($1) WHERE to_regprocedure('zulk_derivados.rehacer(text)') IS NOT NULL", ruc); !r)
      return falla_bd(r.error());

    avisar(p, "Verificando los datos importados…");
    auto resumen = resumen_respaldo(c, ruc);
    if (!resumen) return std::unexpected(resumen.error());
    if (!servidor) {
      Resumen comparado = *resumen;
      comparado.fecha = del_archivo.fecha;
      comparado.version = del_archivo.version;
      if (comparado != del_archivo) return falla(std::string(no_es_de_la_empresa));
    }
    if (auto r = c.confirmar(); !r)
      return falla("No se pudo confirmar el resultado. Revisa la empresa antes de reintentar.",
                   db::mensaje_de_error(r.error()));
    return ResultadoEmpresa{ruc,           std::get<1>(resumen->empresas.front()), anterior, resumen->comprobantes,
                            resumen->documentos, resumen->periodos};
  }();
  return terminar_restauracion(*prestada, std::move(hecho));
}

}  // namespace

comandos::Resultado restaurar_empresa(comandos::Contexto& ctx) {
  ZULK_ARGUMENTO(avance, ctx.llamada, "avance", comandos::Canal);
  ZULK_ARGUMENTO(ruta, ctx.llamada, "ruta", fs::path);
  ZULK_ARGUMENTO(clave_dada, ctx.llamada, "clave", std::string);
  ZULK_ARGUMENTO(huella, ctx.llamada, "huella", std::string);
  ZULK_ARGUMENTO(confirmacion, ctx.llamada, "confirmacion", std::string);
  ZULK_ARGUMENTO(password_dada, ctx.llamada, "password", std::string);
  ZULK_ARGUMENTO(destino, ctx.llamada, "destino", Destino);
  const comun::TextoSecreto clave(std::move(clave_dada));
  auto operacion = iniciar_operacion(*ctx.estado, true);
  if (!operacion) return comandos::fallo(operacion.error());
  const AdminServidor& admin = operacion->admin;
  if (!ruc_valido(destino.ruc)) return comandos::fallo(std::string(ruc_invalido));
  if (confirmacion != destino.ruc) return comandos::fallo("Escribe el RUC de la empresa que quieres restaurar.");
  auto preparada = preparar_restauracion(*ctx.estado, ctx.app, admin, ruta, std::move(password_dada));
  if (!preparada) return comandos::fallo(preparada.error());
  const fs::path& datos = preparada->datos;
  const Pedido pedido{ruta, clave.ver(), huella, destino, admin.usuario_id, preparada->presencia, datos / "Respaldos", &avance};
  auto hecho = restaurar_empresa_desde_respaldo(*admin.pool_servidor, pedido);
  anotar_respaldo(datos, fmt::format("{} · {}", texto_de_modo(destino.modo), destino.ruc), admin.nombre_completo,
                  ruta, hecho.has_value());
  if (!hecho) return comandos::fallo(mensaje_de_respaldo(hecho.error()));
  return comandos::resultado_de(*hecho);
}

}  // namespace zulk::respaldos
