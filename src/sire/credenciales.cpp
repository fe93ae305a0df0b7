// Stored form of the credentials: the compact pair [RUC, credentials], protected for this
// account and kept as base64. The RUC inside ties a blob to its row.
#include "sire/credenciales.hpp"

#include <tuple>

#include "app/secretos.hpp"
#include "comun/borrar.hpp"
#include "db/error.hpp"
#include "sire/caja.hpp"

namespace zulk::sire {

namespace {

using Guardadas = std::tuple<std::string, Credenciales>;

}  // namespace

void borrar(Credenciales& c) {
  comun::borrar(c.clientId);
  comun::borrar(c.clientSecret);
  comun::borrar(c.usuario);
  comun::borrar(c.clave);
}

std::expected<Credenciales, std::string> claves_sunat(db::Pool& pool, std::string_view ruc) {
  auto c = pool.tomar();
  if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
  auto r = (*c)->ejecutar("SELECT protegido FROM public.sire_claves WHERE ruc=$1", ruc);
  if (!r) return std::unexpected(db::mensaje_de_error(r.error()));
  if (r->filas() == 0) return std::unexpected(std::string("Configura primero las credenciales de SUNAT de esta empresa"));
  auto texto = app::recuperar_secreto(r->texto(0, 0));
  if (!texto)
    return std::unexpected(
        std::string("Usa la cuenta Windows original del servidor o vuelve a configurar las credenciales"));
  auto leidas = comandos::leer_texto<Guardadas>(*texto);
  comun::borrar(*texto);
  if (!leidas || std::get<0>(*leidas) != ruc) {
    if (leidas) borrar(std::get<1>(*leidas));
    return std::unexpected(std::string(mensaje_no_verificado));
  }
  return std::move(std::get<1>(*leidas));
}

std::expected<void, std::string> guardar_claves(db::Pool& pool, std::string_view ruc, const Credenciales& credenciales) {
  Guardadas par(std::string(ruc), credenciales);
  std::string texto = comandos::escribir_texto(par);
  borrar(std::get<1>(par));
  auto protegido = app::proteger_secreto(texto);
  comun::borrar(texto);
  if (!protegido) return std::unexpected(std::string("No se pudieron proteger las claves en el servidor"));
  auto c = pool.tomar();
  if (!c) return std::unexpected(std::string("No se pudieron guardar las claves"));
  auto r = (*c)->ejecutar(
      "INSERT INTO public.sire_claves(ruc,protegido) VALUES($1,$2) "
      "ON CONFLICT(ruc) DO UPDATE SET protegido=EXCLUDED.protegido,actualizado=now()",
      ruc, *protegido);
  if (!r) return std::unexpected(std::string("No se pudieron guardar las claves"));
  return {};
}

std::expected<void, std::string> eliminar_claves(db::Pool& pool, std::string_view ruc) {
  auto c = pool.tomar();
  if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
  if (auto r = (*c)->ejecutar("DELETE FROM public.sire_claves WHERE ruc=$1", ruc); !r)
    return std::unexpected(db::mensaje_de_error(r.error()));
  return {};
}

std::expected<void, std::string> permiso_sunat(db::Pool& pool, std::string_view usuario, std::string_view accion,
                                               std::string_view ruc) {
  auto c = pool.tomar();
  if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
  auto r = (*c)->ejecutar(
      "SELECT EXISTS(SELECT FROM public.usuarios_sistema u WHERE u.id=$1::uuid AND u.activo AND "
      "(u.rol IN ('administrador','jefe') OR ($2 IN ('descargar','cotizaciones') AND EXISTS("
      "SELECT FROM public.usuario_empresa ue JOIN public.empresas e ON e.esquema=ue.empresa_schema "
      "WHERE ue.usuario_id=u.id AND e.ruc=$3))))",
      usuario, accion, ruc);
  if (!r) return std::unexpected(db::mensaje_de_error(r.error()));
  if (r->texto(0, 0) != "t") return std::unexpected(std::string("Sin permiso para esta operación de SUNAT"));
  return {};
}

}  // namespace zulk::sire
