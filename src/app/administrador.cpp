// The first administrator: its password is saved, protected, before the row is written, so
// a start that fails halfway uses the same password next time.
#include "app/administrador.hpp"

#include "app/secretos.hpp"
#include "auth/credenciales.hpp"
#include "db/error.hpp"
#include "plataforma/uuid.hpp"

namespace zulk::app {

std::string clave_generada() { return plataforma::Uuid::v4().texto().substr(0, 16); }

namespace {

std::expected<void, std::string> crear_admin(db::Pool& pool, const std::string& clave) {
  auto hash = auth::hash_clave_app(clave);
  if (!hash) return std::unexpected(hash.error());
  const auto verificador = auth::verificador_scram(clave);
  auto c = pool.tomar();
  if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
  auto t = db::Transaccion::comenzar(**c);
  if (!t) return std::unexpected(db::mensaje_de_error(t.error()));
  if (auto r = (*c)->ejecutar("LOCK TABLE public.usuarios_sistema IN EXCLUSIVE MODE"); !r)
    return std::unexpected(db::mensaje_de_error(r.error()));
  auto hay = (*c)->ejecutar("SELECT EXISTS(SELECT FROM public.usuarios_sistema)");
  if (!hay) return std::unexpected(db::mensaje_de_error(hay.error()));
  if (hay->texto(0, 0) != "t") {
    if (auto r = (*c)->ejecutar("INSERT INTO public.usuarios_sistema(username,nombre_completo,password_hash,es_admin) "
                                "VALUES ('admin','Administrador',$1,true)",
                                *hash);
        !r)
      return std::unexpected(db::mensaje_de_error(r.error()));
    if (auto r = (*c)->ejecutar("SELECT public.zulk_enable_login('admin',$1)", verificador); !r)
      return std::unexpected(db::mensaje_de_error(r.error()));
  }
  if (auto r = t->confirmar(); !r) return std::unexpected(db::mensaje_de_error(r.error()));
  return {};
}

}  // namespace

std::expected<std::optional<Credenciales>, std::string> primer_administrador(db::Pool& pool, ConfigServidor& config,
                                                                             const std::filesystem::path& carpeta) {
  bool sin_usuarios = false;
  {
    auto c = pool.tomar();
    if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
    auto r = (*c)->ejecutar("SELECT NOT EXISTS(SELECT FROM public.usuarios_sistema)");
    if (!r) return std::unexpected(db::mensaje_de_error(r.error()));
    sin_usuarios = r->texto(0, 0) == "t";
  }
  if (sin_usuarios && !config.pending_admin) {
    auto protegida = proteger_secreto(clave_generada());
    if (!protegida) return std::unexpected(protegida.error());
    ConfigServidor nueva = config;
    nueva.pending_admin = *protegida;
    if (auto r = guardar_configuracion(carpeta, AppConfig{nueva}); !r) return std::unexpected(r.error());
    config = std::move(nueva);
  }
  if (!config.pending_admin) return std::nullopt;
  auto clave = recuperar_secreto(*config.pending_admin);
  if (!clave) return std::unexpected(clave.error());
  if (sin_usuarios)
    if (auto r = crear_admin(pool, *clave); !r) return std::unexpected(r.error());
  return Credenciales{"admin", std::move(*clave)};
}

}  // namespace zulk::app
