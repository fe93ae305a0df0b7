// `corte_ple`: everything one month's electronic books need, read in one REPEATABLE READ, READ
// ONLY transaction so that journal, documents, earlier months, receivables and chart come from
// the same state of the books while other workstations post.
#include "registro/corte_ple.hpp"

#include <algorithm>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "comandos/argumentos.hpp"
#include "comandos/sesion.hpp"
#include "comun/cadena_json.hpp"
#include "db/error.hpp"
#include "db/pool.hpp"
#include "registro/libros_meses.hpp"
#include "registro/reportes_periodo.hpp"

namespace zulk::registro {

namespace {

constexpr const char* sql_plan = R"sql(
SELECT coalesce(json_agg(json_build_object('cuenta', p.cuenta, 'descripcion', p.descripcion,
                                           'clase', p.configuracion ->> 'clase', 'registro', p.configuracion ->> 'registro')
                         ORDER BY p.cuenta COLLATE "C"), '[]'::json)
FROM public.catalogo_cuentas($1) AS p
)sql";

// Only `fuente` of the month's object is kept while parsing: the journal may be large.
comandos::Json fuente_de(const std::string& mes) {
  const auto solo_fuente = [](int profundidad, comandos::Json::parse_event_t evento, comandos::Json& valor) {
    return !(profundidad == 1 && evento == comandos::Json::parse_event_t::key && valor != "fuente");
  };
  auto objeto = comandos::Json::parse(mes, solo_fuente, false);
  return objeto.is_object() && objeto.contains("fuente") ? objeto["fuente"] : comandos::Json();
}

// The answer's members after the month's object, each a JSON text the database wrote, in one
// value or in pieces one a row: held in their results and written once into an answer of the
// right size, since the receivables alone run to hundreds of megabytes.
class Miembros {
 public:
  std::expected<void, std::string> leer(db::Conexion& c, std::string_view clave, const char* sql,
                                        std::span<const db::Param> p) {
    auto r = c.ejecutar_con(sql, p);
    if (!r) return std::unexpected(db::mensaje_de_error(r.error()));
    miembros_.emplace_back(clave, std::move(*r));
    return {};
  }
  // Each member added before the object's closing brace, as anadir_miembro writes it.
  std::string unir(const std::string& objeto) const {
    const auto cierre = objeto.find_last_of('}');
    if (cierre == std::string::npos) return objeto;
    std::size_t largo = objeto.size();
    for (const auto& [clave, r] : miembros_) {
      largo += clave.size() + 8;
      for (int f = 0; f < std::max(1, r.filas()); ++f) largo += valor(r, f).size();
    }
    std::string s;
    s.reserve(largo);
    s.append(objeto, 0, cierre);
    for (const auto& [clave, r] : miembros_) {
      s += ", ";
      comun::anadir_cadena_json(s, clave);
      s += " : ";
      for (int f = 0; f < std::max(1, r.filas()); ++f) s += valor(r, f);
    }
    s.append(objeto, cierre);
    return s;
  }

 private:
  // A single null value reads as null, as a row-less one does; a piece that is null adds nothing.
  static std::string_view valor(const db::Resultado& r, int fila) {
    if (r.filas() == 1) return r.valor(0, 0).value_or("null");
    return fila < r.filas() ? r.texto(fila, 0) : std::string_view("null");
  }
  std::vector<std::pair<std::string_view, db::Resultado>> miembros_;
};

std::expected<std::string, std::string> corte_ple(db::Conexion& c, const std::string& ruc, std::int32_t ejercicio,
                                                  std::int32_t mes) {
  auto tx = db::Transaccion::instantanea(c);
  if (!tx) return std::unexpected(db::mensaje_de_error(tx.error()));
  auto objeto = datos_del_mes(c, ruc, ejercicio, mes, false);
  if (!objeto) return objeto;
  Miembros miembros;
  for (const auto& [clave, registro] : {std::pair{"compras", "080000"}, std::pair{"ventas", "140000"}}) {
    const db::Param p[] = {ruc, ejercicio, mes, std::string(registro)};
    if (auto r = miembros.leer(c, clave, "SELECT public.listar_documentos($1,$2,$3,$4)", p); !r)
      return std::unexpected(std::move(r.error()));
  }
  auto meses = meses_anteriores_ple(fuente_de(*objeto), ejercicio, mes);
  if (!meses) return std::unexpected(std::move(meses.error()));
  const db::Param pa[] = {ruc, ejercicio, arreglo_enteros(*meses)};
  if (auto r = miembros.leer(c, "anteriores", "SELECT public.diario_compacto($1,$2,$3)", pa); !r)
    return std::unexpected(std::move(r.error()));
  const db::Param pc[] = {ruc, ejercicio, mes};
  if (auto r = miembros.leer(c, "cartera", "SELECT public.cartera_corte($1,$2,$3)", pc); !r)
    return std::unexpected(std::move(r.error()));
  const db::Param pp[] = {ruc};
  if (auto r = miembros.leer(c, "plan", sql_plan, pp); !r) return std::unexpected(std::move(r.error()));
  if (auto hecho = tx->confirmar(); !hecho) return std::unexpected(db::mensaje_de_error(hecho.error()));
  return miembros.unir(*objeto);
}

}  // namespace

std::expected<std::vector<std::int32_t>, std::string> meses_anteriores_ple(const comandos::Json& fuente,
                                                                           std::int32_t ejercicio, std::int32_t mes) {
  const comandos::Json* cuentas = fuente.is_object() && fuente.contains("cuentas") ? &fuente["cuentas"] : nullptr;
  if (!cuentas || !cuentas->is_array()) return std::unexpected(sin_ejercicio);
  std::set<std::int32_t> meses;
  const auto entero = [](const comandos::Json& v) { return v.is_number_integer() || v.is_number_unsigned(); };
  for (const auto& cuenta : *cuentas) {
    if (!cuenta.is_object() || !cuenta.contains("meses") || !cuenta["meses"].is_array()) continue;
    for (const auto& m : cuenta["meses"]) {
      if (!m.is_object() || !m.contains("anio") || !m.contains("mes") || !entero(m["anio"]) || !entero(m["mes"])) continue;
      const auto anio = m["anio"].get<std::int64_t>();
      const auto numero = m["mes"].get<std::int64_t>();
      if (anio == ejercicio && numero > 0 && numero < mes) meses.insert(static_cast<std::int32_t>(numero));
    }
  }
  return std::vector<std::int32_t>(meses.begin(), meses.end());
}

void registrar_comandos_ple(comandos::Tabla& tabla) {
  tabla.agregar("corte_ple", [](comandos::Contexto& ctx) -> comandos::Resultado {
    ZULK_ARGUMENTO(ruc, ctx.llamada, "ruc", std::string);
    ZULK_ARGUMENTO(ejercicio, ctx.llamada, "ejercicio", std::int32_t);
    ZULK_ARGUMENTO(mes, ctx.llamada, "mes", std::int32_t);
    auto pool = comandos::pool_de_sesion(*ctx.estado);
    if (!pool) return comandos::fallo(pool.error());
    auto c = (*pool)->tomar();
    if (!c) return comandos::fallo(db::mensaje_de_error(c.error()));
    auto r = corte_ple(**c, ruc, ejercicio, mes);
    if (!r) return comandos::fallo(std::move(r.error()));
    return comandos::TextoJson{std::move(*r)};
  });
}

}  // namespace zulk::registro
