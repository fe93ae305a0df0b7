// The SIRE benchmarks' books: every tax document of a month booked by its own voucher through
// `contabilizar_lote`, as the posting screen sends them, the document's common fields repeated
// on each line.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "comun.hpp"
#include "equipo.hpp"
#include "db/error.hpp"
#include "db/pool.hpp"
#include "plataforma/uuid.hpp"

namespace zulk::bench {

// A template line: its account, its side and the document's amount it takes.
struct LineaLote {
  const char* cuenta;
  bool debe;
  const char* importe;
};

// Books the documents of `mes` in batches of `por_lote` with template `plantilla` (`version`),
// dated `fecha`; `bases` names each base code with the document's amount it takes. Returns how
// many were booked.
inline int contabilizar_documentos(Equipo& admin, db::Pool& pool, const std::string& ruc, int ejercicio, int mes,
                                   const std::string& plantilla, const std::string& version, const std::string& fecha,
                                   const std::vector<LineaLote>& lineas,
                                   const std::vector<std::pair<const char*, const char*>>& bases, std::size_t por_lote) {
  auto c = pool.tomar();
  if (!c) morir(db::mensaje_de_error(c.error()));
  auto r = (*c)->ejecutar("SELECT id::text, datos::text FROM public.documentos_tributarios "
                          "WHERE ruc = $1 AND ejercicio = $2 AND mes = $3 ORDER BY clave",
                          ruc, ejercicio, mes);
  if (!r) morir(db::mensaje_de_error(r.error()));
  const comandos::Json periodo = {{"ruc", ruc}, {"ejercicio", ejercicio}, {"mes", mes}};
  comandos::Json lote = comandos::Json::array();
  for (int i = 0; i < r->filas(); ++i) {
    const comandos::Json d = comandos::Json::parse(std::string(r->texto(i, 1)));
    comandos::Json comun = comandos::Json::object();
    for (const char* k : {"tipoDocumento", "serieDocumento", "referencia", "fechaDocumento", "rucTercero", "razonSocial"})
      comun[k] = d[k];
    comandos::Json repetido = comun;
    repetido.update({{"numeroDocumento", comun["referencia"]},
                     {"referencia", d["serieDocumento"].get<std::string>() + "-" + d["referencia"].get<std::string>()},
                     {"modoDocumento", "comun"}});
    comandos::Json filas = comandos::Json::array();
    for (const auto& l : lineas) {
      comandos::Json f = {{"cuenta", l.cuenta}, {"debe", l.debe ? d[l.importe] : "0.00"},
                          {"haber", l.debe ? "0.00" : d[l.importe]}};
      f.update(repetido);
      filas.push_back(std::move(f));
    }
    comandos::Json montos = comandos::Json::object();
    for (const auto& [codigo, importe] : bases) montos[codigo] = d[importe];
    lote.push_back({{"documentoId", std::string(r->texto(i, 0))}, {"plantilla", plantilla}, {"version", version},
                    {"subdiario", "Compras"}, {"fecha", fecha}, {"glosa", "Compra"}, {"documentoComun", comun},
                    {"lineas", std::move(filas)}, {"bases", std::move(montos)}});
    if (lote.size() == por_lote || i + 1 == r->filas()) {
      admin.ok("contabilizar_lote", {{"periodo", periodo}, {"libro", "RCE"}, {"lote", plataforma::Uuid::v4().texto()},
                                     {"filas", std::move(lote)}});
      lote = comandos::Json::array();
    }
  }
  return r->filas();
}

}  // namespace zulk::bench
