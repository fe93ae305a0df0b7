// One call: read the index, expand the request, analyse each attachment into its row, and on
// confirmation store the chosen files in one transaction in ascending document id order.
#include "sustentos/importacion.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "app/memoria.hpp"
#include "comun/sha256.hpp"
#include "db/binario.hpp"
#include "db/conexion.hpp"
#include "db/error.hpp"
#include "plataforma/uuid.hpp"
#include "sustentos/adjuntos.hpp"
#include "sustentos/analisis.hpp"
#include "sustentos/datos.hpp"

namespace zulk::sustentos {

using nlohmann::json;

namespace {

const json vacio = json::object();

constexpr std::string_view seleccion_cambiada = "Cambió la selección o ya se guardó. Repite la vista previa.";

struct Guardado {
  std::string documento;
  std::string clase;
  Adjunto* adjunto;
  json detalle;
  const json* datos;
};

}  // namespace

std::expected<json, std::string> importar_sustentos(db::Pool& pool, const comandos::Periodo& periodo,
                                                    std::vector<comandos::Archivo> archivos,
                                                    const std::optional<std::string>& destino,
                                                    const std::optional<std::vector<std::string>>& seleccion) {
  auto c = pool.tomar();
  if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
  auto leido = (*c)->ejecutar("SELECT public.indice_sustentos($1,$2,$3)", periodo.ruc, periodo.ejercicio, periodo.mes);
  if (!leido) return std::unexpected(db::mensaje_de_error(leido.error()));
  const json indice = json::parse(leido->texto(0, 0));
  std::map<std::string, json> por_clave;
  for (const json& d : indice.value("docs", json::array()))
    por_clave.insert_or_assign(nombre_esperado_sustento(d.value("datos", json::object()), periodo.ruc), d);

  auto adjuntos = ampliar_adjuntos(std::move(archivos));
  if (!adjuntos) return std::unexpected(adjuntos.error());

  std::multiset<std::string> elegidas;
  if (seleccion) elegidas.insert(seleccion->begin(), seleccion->end());
  const Contexto contexto{periodo.ruc, texto_de(indice, "moneda"), &por_clave, destino};
  json filas = json::array();
  std::set<std::string> huellas;
  std::map<std::pair<std::string, std::string>, std::size_t> reclamos;
  std::vector<Guardado> guardar;
  for (Adjunto& a : *adjuntos) {
    json fila = {{"nombre", a.nombre}, {"huella", comun::sha256_hex(a.contenido)}};
    const std::string huella = fila["huella"];
    auto analisis = analizar_sustento(contexto, a);
    if (!analisis) {
      fila["error"] = analisis.error();
      filas.push_back(std::move(fila));
      continue;
    }
    const json& doc = *analisis->documento;
    const json& datos = doc.contains("datos") ? doc["datos"] : vacio;
    const std::string id = texto_de(doc, "id");
    fila["clase"] = analisis->clase;
    fila["estado"] = analisis->detalle.value("estado", "");
    fila["motivo"] = analisis->detalle.value("motivo", "");
    fila["libro"] = datos.value("libro", json());
    fila["tercero"] = datos.value("razonSocial", json());
    fila["total"] = datos.value("total", json());
    fila["comprobante"] = texto_de(datos, "serieDocumento") + "-" + texto_de(datos, "referencia");
    const json huellas_doc = doc.value("huellas", json());
    const auto propia = huellas_doc.is_object() ? huellas_doc.find(analisis->clase) : huellas_doc.end();
    if (contexto.destino && *contexto.destino != id) fila["error"] = "El archivo corresponde a otro comprobante";
    else if (!huellas.insert(huella).second) fila["error"] = "Archivo duplicado";
    else if (huellas_doc.is_object() && propia != huellas_doc.end() && *propia == huella) fila["error"] = "Archivo duplicado";
    else if (huellas_doc.is_object() && propia != huellas_doc.end())
      fila["error"] = "Ya existe otro original de esta clase. No se reemplazó";
    if (fila.contains("error")) {
      filas.push_back(std::move(fila));
      continue;
    }
    const std::string clave = id + ":" + analisis->clase + ":" + huella;
    fila["clave"] = clave;
    const auto reclamo = std::pair{id, analisis->clase};
    if (auto r = reclamos.find(reclamo); r != reclamos.end()) {
      filas[r->second]["conflicto"] = true;
      fila["conflicto"] = true;
      r->second = filas.size();
    } else {
      reclamos.emplace(reclamo, filas.size());
    }
    if (auto e = elegidas.find(clave); e != elegidas.end()) {
      elegidas.erase(e);
      guardar.push_back({id, analisis->clase, &a, std::move(analisis->detalle), &datos});
    }
    filas.push_back(std::move(fila));
  }
  // The trees' many small blocks are free by now; the call's buffers below are large.
  app::devolver_memoria();
  if (!seleccion) return filas;
  if (!elegidas.empty() || guardar.empty()) return std::unexpected(std::string(seleccion_cambiada));

  std::stable_sort(guardar.begin(), guardar.end(), [](const Guardado& x, const Guardado& y) { return x.documento < y.documento; });
  // A few calls of at most `por_llamada` bytes each, so that a large intake is not one request.
  constexpr std::size_t por_llamada = 8 * 1024 * 1024;
  auto hecho = db::en_transaccion(**c, [&](db::Conexion& cx) -> std::expected<void, db::ErrorBd> {
    for (std::size_t desde = 0; desde < guardar.size();) {
      std::string texto;  // the call's records; each detail moves into it, never copied
      std::vector<std::string_view> contenidos;
      {
        json lote = json::array();
        std::size_t bytes = 0;
        for (; desde < guardar.size() &&
               (contenidos.empty() || bytes + guardar[desde].adjunto->contenido.size() <= por_llamada);
             ++desde) {
          Guardado& g = guardar[desde];
          const auto uuid = plataforma::Uuid::leer(g.documento);
          if (!uuid) return std::unexpected(db::ErrorBd::cliente("Identificador inválido"));
          lote.push_back({{"documento", uuid->texto()}, {"clase", g.clase}, {"nombre", g.adjunto->nombre},
                          {"detalle", std::move(g.detalle)}, {"ficha", *g.datos}});
          contenidos.push_back(g.adjunto->contenido);
          bytes += g.adjunto->contenido.size();
        }
        texto = lote.dump();
      }
      const db::Param p[] = {periodo.ruc, periodo.ejercicio, periodo.mes, db::Param::jsonb(std::move(texto)),
                             db::arreglo_bytea(contenidos)};
      // The bytes now travel in the call; the rows were answered from them already.
      for (std::size_t k = desde - contenidos.size(); k < desde; ++k) std::string().swap(guardar[k].adjunto->contenido);
      auto r = cx.ejecutar_con("SELECT public.archivar_sustentos($1,$2,$3,$4,$5)", p);
      if (!r) return std::unexpected(std::move(r.error()));
    }
    return {};
  });
  if (!hecho) return std::unexpected(db::mensaje_de_error(hecho.error()));
  return filas;
}

}  // namespace zulk::sustentos
