// A fresh key pair for every request; nothing is kept in memory between polls but the box key.
#include "sire/pedido.hpp"

#include "comun/plazo.hpp"
#include "db/binario.hpp"
#include "db/error.hpp"

namespace zulk::sire {

namespace {

std::unexpected<std::string> fallo(std::string_view texto) { return std::unexpected(std::string(texto)); }

// The result's one cell: nothing for NULL, the bytes otherwise, or the database's message.
std::expected<std::optional<std::string>, std::string> bytes_de(db::Pool& pool, std::string_view sql,
                                                               std::span<const db::Param> params) {
  auto c = pool.tomar();
  if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
  auto r = (*c)->ejecutar_con(sql, params);
  if (!r) return std::unexpected(db::mensaje_de_error(r.error()));
  const auto v = r->valor(0, 0);
  if (!v) return std::optional<std::string>();
  auto bytes = db::leer_bytea(*v);
  if (!bytes) return fallo(mensaje_no_verificado);
  return bytes;
}

}  // namespace

Respuesta recoger_respuesta(db::Pool& pool, const CajaSire& caja, const std::string& id, const comun::Plazo& plazo,
                            const TiemposRelevo& tiempos) {
  const db::Param p[] = {id};
  while (plazo.esperar(tiempos.sondeo)) {
    auto r = bytes_de(pool, "SELECT public.sire_recoger($1::uuid)", p);
    if (!r) return std::unexpected(std::move(r.error()));
    if (*r) return abrir_respuesta(caja, **r);
  }
  return fallo(servidor_sin_respuesta);
}

Respuesta pedido_sire(db::Pool& pool, std::string_view ruc, std::string_view accion, const Json& carga,
                      const TiemposRelevo& tiempos) {
  const db::Param consulta[] = {ruc, accion};
  auto publica = bytes_de(pool, "SELECT public.sire_publica($1,$2)", consulta);
  if (!publica) return std::unexpected(std::move(publica.error()));
  if (!*publica) return fallo(servidor_sin_respuesta);
  ParClaves par;
  nuevo_par(par);
  CajaSire caja;
  if (auto r = caja_sire(caja, **publica, par.secreta); !r) return std::unexpected(r.error());
  auto sellado = sellar_pedido(caja, ruc, accion, carga);
  if (!sellado) return std::unexpected(std::move(sellado.error()));
  std::string id;
  {
    auto c = pool.tomar();
    if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
    auto r = (*c)->ejecutar("SELECT public.sire_solicitar($1,$2,$3,$4)", ruc, accion, db::bytea(par.publica),
                            db::bytea(*sellado));
    if (!r) return std::unexpected(db::mensaje_de_error(r.error()));
    id = std::string(r->texto(0, 0));
  }
  return recoger_respuesta(pool, caja, id, comun::Plazo::desde_ahora(tiempos.espera_solicitante), tiempos);
}

}  // namespace zulk::sire
