// Writing ZULK_HOY where public.hoy_lima() reads it, through the server's own pool.
#include "db/error.hpp"
#include "registro/hoy.hpp"

namespace zulk::registro {

std::expected<void, std::string> fijar_hoy(db::Pool& pool_servidor) {
  auto c = pool_servidor.tomar();
  if (!c) return std::unexpected(db::mensaje_de_error(c.error()));
  const auto hoy = hoy_de_entorno();
  auto r = hoy ? (*c)->ejecutar("INSERT INTO public.hoy_fijado (fecha) VALUES ($1::date) "
                                "ON CONFLICT (unico) DO UPDATE SET fecha = excluded.fecha",
                                *hoy)
               : (*c)->ejecutar("DELETE FROM public.hoy_fijado");
  if (!r) return std::unexpected(db::mensaje_de_error(r.error()));
  return {};
}

}  // namespace zulk::registro
