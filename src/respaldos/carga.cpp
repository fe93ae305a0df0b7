// The loads of the restores. Every name that reaches SQL text comes from the built-in list,
// a company schema of a checked RUC, or the server's own quote_ident.
#include "respaldos/carga.hpp"

#include <algorithm>
#include <regex>

#include <fmt/format.h>

#include "db/esquema.hpp"
#include "respaldos/datos.hpp"

namespace zulk::respaldos {

namespace {

// The columns a later schema version added, left out in this order while the lists differ.
struct Agregada {
  bool solo_periodos;
  std::string_view columna;
};
constexpr Agregada agregadas[] = {
    {true, "intereses_373"}, {true, "referencia_financiera"}, {true, "migracion"}, {true, "auditoria_destinos"},
    {false, "publicado"},  // tipos_cambio
};
constexpr std::string_view autores[] = {"autor_origen", "reversion_origen"};

std::string sin_espacios(std::string_view texto) {
  std::string r;
  for (const char ch : texto)
    if (ch != ' ') r += ch;
  return r;
}

std::string sin_columna(std::string_view lista, std::string_view columna) {
  std::string r;
  for (std::size_t inicio = 0; inicio <= lista.size();) {
    std::size_t fin = lista.find(',', inicio);
    if (fin == std::string_view::npos) fin = lista.size();
    const auto nombre = lista.substr(inicio, fin - inicio);
    if (nombre != columna) {
      if (!r.empty()) r += ",";
      r += nombre;
    }
    inicio = fin + 1;
  }
  return r;
}

// Whether a list table is missing from this database, so that the entry loads nothing; a
// file that carries it with columns holds rows this database cannot take.
Intento<bool> falta_aqui(const std::set<std::string>& existentes, std::string_view nombre,
                         const std::optional<std::string>& encabezado) {
  if (!nombre.starts_with("public.") || existentes.contains(std::string(nombre.substr(7)))) return false;
  if (!encabezado) return true;
  auto guardadas = columnas_de_encabezado(*encabezado, nombre);
  if (!guardadas) return std::unexpected(guardadas.error());
  if (!guardadas->empty()) return falla(std::string(tabla_ausente));
  return true;
}

// The triggers the full load switches off: every user trigger of the companies, vouchers
// and lines (the lines' derived balances are made again after the load, once, instead of
// once per COPY piece), the SIRE month lock of the two document tables where they have it.
Intento<std::string> disparadores(db::Conexion& c, bool activar) {
  auto r = c.ejecutar(
      "SELECT c.relname::text FROM pg_trigger t JOIN pg_class c ON c.oid=t.tgrelid "
      "JOIN pg_namespace n ON n.oid=c.relnamespace WHERE n.nspname='public' AND t.tgname='bloquear_mes_sire' "
      "AND c.relname IN ('documentos_asientos','documentos_tributarios')");
  if (!r) return falla_bd(r.error());
  const char* accion = activar ? "ENABLE" : "DISABLE";
  std::string texto = fmt::format(
      "ALTER TABLE public.empresas {0} TRIGGER USER;ALTER TABLE public.comprobantes {0} TRIGGER USER;"
      "ALTER TABLE public.partidas {0} TRIGGER USER;",
      accion);
  for (const std::string_view t : {"documentos_asientos", "documentos_tributarios"})
    for (int i = 0; i < r->filas(); ++i)
      if (r->texto(i, 0) == t) texto += fmt::format("ALTER TABLE public.{} {} TRIGGER bloquear_mes_sire;", t, accion);
  return texto;
}

// The foreign, primary and unique keys and the other indexes of the emptied tables ({0}: their
// names, joined by commas) are dropped while the rows load and made again afterwards, each
// checked or built in one pass (an index on several workers): kept, they cost a lookup and
// index entries per loaded line, most of the load's time. A key that another table's kept key uses stays, and so does all of
// a table with deferred triggers (its pending events forbid altering it). The definitions
// wait in a temporary table; a failed load rolls the drops back with the rest.
constexpr std::string_view apartar_estructura = R"(
CREATE TEMP TABLE estructura_apartada ON COMMIT DROP AS
WITH libres AS (
  SELECT array_agg(t) AS tablas FROM unnest(string_to_array('{0}', ',')::regclass[]) t
  WHERE NOT EXISTS (SELECT FROM pg_catalog.pg_trigger g WHERE g.tgrelid = t AND g.tgdeferrable)),
ajenas AS (
  SELECT k.* FROM pg_catalog.pg_constraint k, libres
  WHERE k.contype = 'f' AND k.conrelid = ANY (libres.tablas) AND k.confrelid = ANY (libres.tablas))
SELECT 1 AS orden, format('ALTER TABLE %s DROP CONSTRAINT %I', k.conrelid::regclass, k.conname) AS quitar,
       format('ALTER TABLE %s ADD CONSTRAINT %I %s', k.conrelid::regclass, k.conname, pg_get_constraintdef(k.oid)) AS crear
FROM ajenas k
UNION ALL
SELECT 2, format('ALTER TABLE %s DROP CONSTRAINT %I', k.conrelid::regclass, k.conname),
       format('ALTER TABLE %s ADD CONSTRAINT %I %s', k.conrelid::regclass, k.conname, pg_get_constraintdef(k.oid))
FROM pg_catalog.pg_constraint k, libres
WHERE k.contype IN ('p', 'u') AND k.conrelid = ANY (libres.tablas)
  AND NOT EXISTS (SELECT FROM pg_catalog.pg_constraint f WHERE f.contype = 'f' AND f.conindid = k.conindid
                  AND f.oid NOT IN (SELECT oid FROM ajenas))
UNION ALL
SELECT 3, format('DROP INDEX %s', i.indexrelid::regclass), pg_get_indexdef(i.indexrelid)
FROM pg_catalog.pg_index i, libres
WHERE i.indrelid = ANY (libres.tablas) AND NOT EXISTS (SELECT FROM pg_catalog.pg_constraint k WHERE k.conindid = i.indexrelid);
DO $$
DECLARE r record;
BEGIN
  FOR r IN SELECT quitar FROM pg_temp.estructura_apartada ORDER BY orden LOOP
    EXECUTE r.quitar;
  END LOOP;
END
$$;)";
// An index build takes as many workers as its table's size allows from the smallest size a
// parallel scan is planned for: from the 8 MB of the default, the lines' table gets three.
constexpr std::string_view reponer_estructura = R"(
SET LOCAL maintenance_work_mem = '512MB';
SET LOCAL max_parallel_maintenance_workers = 8;
SET LOCAL min_parallel_table_scan_size = '64kB';
DO $$
DECLARE r record;
BEGIN
  FOR r IN SELECT crear FROM pg_temp.estructura_apartada ORDER BY orden DESC LOOP
    EXECUTE r.crear;
  END LOOP;
END
$$;
SET LOCAL min_parallel_table_scan_size TO DEFAULT;)";

}  // namespace

Intento<std::string> columnas_de_carga(std::string_view tabla, std::string_view guardado, std::string_view vivas,
                                       bool servidor) {
  std::string c(vivas);
  const auto igual = [&] { return encabezado_tabla(tabla, c) == guardado; };
  for (const auto& a : agregadas)
    if (!igual() && (!a.solo_periodos || tabla == "public.periodos")) c = sin_columna(c, a.columna);
  for (const auto columna : autores)
    if (!igual() && servidor) c = sin_columna(c, columna);
  if (!igual()) return falla(std::string(no_coincide));
  return c;
}

std::string esquema_de_empresa(std::string_view ruc) {
  return fmt::format("CREATE SCHEMA empresa_{0};SET LOCAL search_path=empresa_{0},pg_catalog;{1}\n;"
                     "SET LOCAL search_path=public,pg_catalog;",
                     ruc, db::plantilla_empresa());
}

Intento<void> ejecutar_sql_respaldo(db::Conexion& c, std::string_view texto) {
  if (auto r = c.ejecutar_guion(texto); !r) return falla_bd(r.error());
  return {};
}

CargaEnTransaccion::~CargaEnTransaccion() {
  if (abierta_) c_.cancelar_copia_desde();
}

Intento<void> CargaEnTransaccion::abrir(const std::string& tabla, const std::string& sql) {
  if (auto r = c_.abrir_copia_desde(sql); !r) return falla_bd(r.error());
  abierta_ = true;
  tabla_ = tabla;
  return {};
}

Intento<void> CargaEnTransaccion::pieza(std::string_view datos) {
  if (auto r = c_.enviar_copia(datos); !r) return falla_bd(r.error());
  return {};
}

Intento<std::int64_t> CargaEnTransaccion::cerrar() {
  abierta_ = false;
  auto filas = c_.cerrar_copia_desde();
  if (!filas) {
    if (!rechazo_.empty() && filas.error().sqlstate == "23514") return falla(std::string(rechazo_));  // check_violation
    return falla_bd(filas.error());
  }
  cargadas_.insert(tabla_);
  return *filas;
}

Intento<void> CargaCompleta::preparar(const Cabecera& cabecera) {
  if (cabecera.resumen.individual) return falla(std::string(no_coincide));
  cabecera_ = cabecera;
  auto existentes = tablas_publicas_existentes(c_);
  if (!existentes) return std::unexpected(existentes.error());
  existentes_ = std::move(*existentes);
  if (auto r = ejecutar_sql_respaldo(c_,
                                     "CREATE TEMP TABLE roles_previos ON COMMIT DROP AS\n"
                                     "        SELECT public.zulk_role(username) AS nombre FROM public.usuarios_sistema");
      !r)
    return r;

  auto esquemas = c_.ejecutar("SELECT esquema FROM public.empresas");
  if (!esquemas) return falla_bd(esquemas.error());
  static const std::regex esquema_valido("empresa_[0-9]{11}");
  std::string texto;
  for (int i = 0; i < esquemas->filas(); ++i) {
    const std::string e(esquemas->texto(i, 0));
    if (!std::regex_match(e, esquema_valido)) return falla(std::string(no_coincide));
    texto += fmt::format("DROP TABLE {0}.plan_cuentas, {0}.asientos, {0}.clientes;\n            DROP SCHEMA {0} RESTRICT;", e);
  }
  if (!texto.empty())
    if (auto r = ejecutar_sql_respaldo(c_, texto); !r) return r;

  // Only the tables this database has: a newer list may name some it lacks.
  std::string vaciar;
  for (const auto t : tablas_publicas)
    if (existentes_.contains(std::string(t))) vaciar += fmt::format("{}public.{}", vaciar.empty() ? "" : ", ", t);
  for (const std::string_view t : {"presencia", "sire_pedidos"})
    if (existentes_.contains(std::string(t))) vaciar += fmt::format(", public.{}", t);
  auto apagar = disparadores(c_, false);
  if (!apagar) return std::unexpected(apagar.error());
  texto = fmt::format("TRUNCATE {} RESTART IDENTITY;{}", vaciar, *apagar) +
          "CREATE TEMP TABLE accesos_zulk(usuario text PRIMARY KEY, verificador text NOT NULL) ON COMMIT DROP;" +
          fmt::format(fmt::runtime(apartar_estructura), sin_espacios(vaciar));
  if (auto r = ejecutar_sql_respaldo(c_, texto); !r) return r;

  for (const auto& [ruc, nombre] : cabecera.resumen.empresas) {
    if (!ruc_valido(ruc)) return falla(std::string(no_coincide));
    if (auto r = ejecutar_sql_respaldo(c_, esquema_de_empresa(ruc)); !r) return r;
  }
  return {};
}

Intento<bool> CargaCompleta::tabla(std::string_view nombre, const std::optional<std::string>& encabezado) {
  if (!encabezado) return false;  // left out of the file; emptied with the others
  auto falta = falta_aqui(existentes_, nombre, encabezado);
  if (!falta) return std::unexpected(falta.error());
  if (*falta) return false;
  auto guardadas = columnas_de_encabezado(*encabezado, nombre);
  if (!guardadas) return std::unexpected(guardadas.error());
  // Written by a database without the table: nothing to load.
  if (guardadas->empty()) return false;
  auto vivas = columnas_respaldo(c_, nombre);
  if (!vivas) return std::unexpected(vivas.error());
  auto columnas = columnas_de_carga(nombre, *encabezado, *vivas, true);
  if (!columnas) return std::unexpected(columnas.error());
  // Every table was emptied or made in this transaction: its rows can be written frozen, so
  // that no later pass has to mark them.
  if (auto r = abrir(std::string(nombre), fmt::format("COPY {} ({}) FROM STDIN WITH (FREEZE)", nombre, *columnas)); !r)
    return std::unexpected(r.error());
  return true;
}

Intento<void> CargaCompleta::fin_tabla(std::uint64_t filas) {
  auto tomadas = cerrar();
  if (!tomadas) return std::unexpected(tomadas.error());
  if (static_cast<std::uint64_t>(*tomadas) != filas) return falla(std::string(no_coincide));
  if (!tabla_con_secuencia(tabla_)) return {};
  const auto n = cabecera_.siguientes.find(tabla_);
  if (n == cabecera_.siguientes.end()) return falla(std::string(no_coincide));
  auto m = c_.ejecutar(fmt::format("SELECT coalesce(max(id),0)+1 FROM {}", tabla_));
  if (!m) return falla_bd(m.error());
  if (n->second < m->entero(0, 0).value_or(0)) return falla(std::string(no_coincide));
  return ejecutar_sql_respaldo(c_, fmt::format("ALTER SEQUENCE {}_id_seq RESTART WITH {}", tabla_, n->second));
}

Intento<void> CargaCompleta::terminar(const Cabecera& cabecera) {
  if (auto r = ejecutar_sql_respaldo(c_, reponer_estructura); !r) return r;
  // Statistics of the loaded rows before anything reads them: planned on those of the
  // replaced database, the summary and the rebuild below can scan one table once for each
  // row of another. They commit with the rows.
  if (auto r = ejecutar_sql_respaldo(c_, sql_analizar(cargadas_)); !r) return r;
  auto resumen = resumen_respaldo(c_, std::nullopt);
  if (!resumen) return std::unexpected(resumen.error());
  resumen->fecha = cabecera.resumen.fecha;
  resumen->version = cabecera.resumen.version;
  if (*resumen != cabecera.resumen) return falla(std::string(no_coincide));
  auto encender = disparadores(c_, true);
  if (!encender) return std::unexpected(encender.error());
  // The login roles of the replaced users go, those of the file's users come with the
  // verifiers the file carries; only the SCRAM form is taken.
  const std::string roles = R"(DO $$
DECLARE r record;
BEGIN
  FOR r IN SELECT a.rolname FROM pg_catalog.pg_roles a
           WHERE a.rolname ~ '^zk_[0-9a-f]{60}$' AND NOT a.rolsuper
             AND (a.rolname IN (SELECT nombre FROM pg_temp.roles_previos)
                  OR a.rolname IN (SELECT public.zulk_role(username) FROM public.usuarios_sistema))
             AND (pg_catalog.pg_has_role(a.oid, 'zulk_operadores', 'MEMBER') OR NOT a.rolcanlogin) LOOP
    EXECUTE format('DROP ROLE %I', r.rolname);
  END LOOP;
  FOR r IN SELECT z.usuario, z.verificador FROM pg_temp.accesos_zulk z
           WHERE z.usuario IN (SELECT username FROM public.usuarios_sistema) ORDER BY z.usuario LOOP
    IF r.verificador !~ '^SCRAM-SHA-256\$[0-9]+:[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$' THEN
      RAISE EXCEPTION 'Formato de acceso incompatible';
    END IF;
    PERFORM public.zulk_enable_login(r.usuario, r.verificador);
  END LOOP;
END
$$;)";
  if (auto r = ejecutar_sql_respaldo(c_, roles + *encender); !r) return r;
  // The derived tables are no part of a backup: made again from the loaded lines.
  return ejecutar_sql_respaldo(
      c_, "DO $$ BEGIN IF to_regprocedure('zulk_derivados.rehacer(text)') IS NOT NULL THEN "
          "PERFORM zulk_derivados.rehacer(NULL); END IF; END $$;");
}

Intento<void> CargaEmpresa::preparar(const Cabecera& cabecera) {
  if (!ruc_valido(ruc_)) return falla(std::string(ruc_invalido));
  servidor_ = !cabecera.resumen.individual;
  auto existentes = tablas_publicas_existentes(c_);
  if (!existentes) return std::unexpected(existentes.error());
  existentes_ = std::move(*existentes);
  return {};
}

Intento<void> CargaEmpresa::preparar_copia(std::string_view nombre) {
  const auto punto = nombre.find('.');
  if (punto == std::string_view::npos) return falla(std::string(no_es_de_la_empresa));
  return ejecutar_sql_respaldo(c_, fmt::format("CREATE TEMP TABLE copia_{} ON COMMIT DROP AS SELECT * FROM {} WITH NO DATA",
                                               nombre.substr(punto + 1), nombre));
}

Intento<bool> CargaEmpresa::tabla(std::string_view nombre, const std::optional<std::string>& encabezado) {
  const bool publica = nombre.starts_with("public.");
  const std::string corta(publica ? nombre.substr(7) : std::string_view());
  auto falta = falta_aqui(existentes_, nombre, encabezado);
  if (!falta) return std::unexpected(falta.error());
  if (*falta) return false;
  if (!encabezado) {  // the receivables tables of a file written without them
    if (!publica) return falla(std::string(no_coincide));
    if (auto r = preparar_copia(nombre); !r) return std::unexpected(r.error());
    return false;
  }
  // A server backup holds every company and the server's own tables: only this company's
  // tables and the source's users are staged.
  const auto propias = tablas_de_esquema(ruc_);
  const bool de_esquema = std::find(propias.begin(), propias.end(), nombre) != propias.end();
  const bool de_la_empresa = publica ? tabla_por_ruc(corta) || (servidor_ && corta == "usuarios_sistema") : de_esquema;
  if (!de_la_empresa) {
    if (servidor_) return false;
    return falla(std::string(no_es_de_la_empresa));
  }
  auto guardadas = columnas_de_encabezado(*encabezado, nombre);
  if (!guardadas) return std::unexpected(guardadas.error());
  if (auto r = preparar_copia(nombre); !r) return std::unexpected(r.error());
  if (guardadas->empty()) return false;  // written by a database without the table
  auto vivas = columnas_respaldo(c_, nombre);
  if (!vivas) return std::unexpected(vivas.error());
  auto columnas = columnas_de_carga(nombre, *encabezado, *vivas, servidor_);
  if (!columnas) return std::unexpected(columnas.error());
  const std::string copia = fmt::format("pg_temp.copia_{}", nombre.substr(nombre.find('.') + 1));
  std::string sql = fmt::format("COPY {} ({}) FROM STDIN", copia, *columnas);
  rechazo_ = {};
  if (publica && corta != "usuarios_sistema" && corta != "historial_comprobantes") {
    // A row of another company fails the COPY of a company file; a server file gives only
    // this company's rows.
    if (servidor_)
      sql += fmt::format(" WHERE ruc='{}'", ruc_);
    else if (auto r = ejecutar_sql_respaldo(
                 c_, fmt::format("ALTER TABLE {} ADD CHECK (ruc IS NOT NULL AND ruc='{}')", copia, ruc_));
             !r)
      return std::unexpected(r.error());
    else
      rechazo_ = de_otra_empresa;  // a staging table has no check but this one
  }
  if (auto r = abrir(std::string(nombre), sql); !r) return std::unexpected(r.error());
  return true;
}

Intento<void> CargaEmpresa::fin_tabla(std::uint64_t filas) {
  auto tomadas = cerrar();
  if (!tomadas) return std::unexpected(tomadas.error());
  if (!servidor_ && static_cast<std::uint64_t>(*tomadas) != filas) return falla(std::string(no_coincide));
  return {};
}

Intento<void> CargaEmpresa::terminar(const Cabecera& cabecera) {
  for (const std::string_view t : {"asientos", "clientes"}) {
    const std::string clave = fmt::format("empresa_{}.{}", ruc_, t);
    const auto n = cabecera.siguientes.find(clave);
    if (n == cabecera.siguientes.end()) return falla(std::string(no_es_de_la_empresa));
    auto m = c_.ejecutar(fmt::format("SELECT coalesce(max(id),0)+1 FROM pg_temp.copia_{}", t));
    if (!m) return falla_bd(m.error());
    if (n->second < m->entero(0, 0).value_or(0)) return falla(std::string(no_es_de_la_empresa));
    if (auto r = ejecutar_sql_respaldo(c_, fmt::format("ALTER SEQUENCE {}_id_seq RESTART WITH {}", clave, n->second)); !r)
      return r;
  }
  return {};
}

std::string sql_analizar(const std::set<std::string>& tablas) {
  std::string sql = "ANALYZE ";
  for (const auto& t : tablas)
    if (t != tabla_accesos) sql += (sql.size() > 8 ? ", " : "") + t;  // a temporary table is gone by now
  return sql;
}

}  // namespace zulk::respaldos
