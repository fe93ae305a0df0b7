// Registers the SIRE commands. Credentials travel to the server through the sealed relay
// only; the database tells whether a company has them.
#include "sire/comandos.hpp"

#include "comandos/argumentos.hpp"
#include "comandos/sesion.hpp"
#include "comun/borrar.hpp"
#include "db/error.hpp"
#include "db/pool.hpp"
#include "sire/credenciales.hpp"
#include "sire/pedido.hpp"

namespace zulk::sire {

namespace {

using comandos::Contexto;
using comandos::Credenciales;
using comandos::fallo;
using comandos::Resultado;
using comandos::TextoJson;

// Every text of the payload wiped once it is sealed.
void borrar_textos(Json& j) {
  if (j.is_string()) comun::borrar(j.get_ref<std::string&>());
  else if (j.is_structured())
    for (auto& v : j) borrar_textos(v);
}

}  // namespace

void registrar_comandos(comandos::Tabla& tabla) {
  tabla.agregar("sire_configurada", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(empresa, ctx.llamada, "empresa", std::string);
    auto pool = comandos::pool_de_sesion(*ctx.estado);
    if (!pool) return fallo(pool.error());
    auto c = (*pool)->tomar();
    if (!c) return fallo(db::mensaje_de_error(c.error()));
    auto r = (*c)->ejecutar("SELECT public.sire_configurada($1)", empresa);
    if (!r) return fallo(db::mensaje_de_error(r.error()));
    return TextoJson{r->texto(0, 0) == "t" ? "true" : "false"};
  });

  tabla.agregar("gestionar_sire", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(empresa, ctx.llamada, "empresa", std::string);
    ZULK_ARGUMENTO(accion, ctx.llamada, "accion", std::string);
    ZULK_ARGUMENTO(credenciales, ctx.llamada, "credenciales", std::optional<Credenciales>);
    Json carga = credenciales ? Json::parse(comandos::escribir_texto(*credenciales)) : Json();
    if (credenciales) borrar(*credenciales);
    if (accion != "ver" && accion != "guardar" && accion != "eliminar") return fallo("Operación no permitida");
    auto pool = comandos::pool_de_sesion(*ctx.estado);
    if (!pool) return fallo(pool.error());
    auto r = pedido_sire(**pool, empresa, accion, carga);
    borrar_textos(carga);
    if (!r) return fallo(std::move(r.error()));
    return TextoJson{std::move(*r)};
  });
}

}  // namespace zulk::sire
