// A company's SUNAT credentials on the server: the protected row of public.sire_claves, and
// the server's own check of a queued request's right.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "comandos/registros.hpp"
#include "db/pool.hpp"

namespace zulk::sire {

using comandos::Credenciales;

void borrar(Credenciales& credenciales);

// The stored credentials of the company, checked to belong to it.
std::expected<Credenciales, std::string> claves_sunat(db::Pool& pool, std::string_view ruc);

// The protected pair [RUC, credentials] written over the company's row.
std::expected<void, std::string> guardar_claves(db::Pool& pool, std::string_view ruc, const Credenciales& credenciales);
std::expected<void, std::string> eliminar_claves(db::Pool& pool, std::string_view ruc);

// Whether the user may still run the kind for the company, by the server's own reading.
std::expected<void, std::string> permiso_sunat(db::Pool& pool, std::string_view usuario, std::string_view accion,
                                               std::string_view ruc);

}  // namespace zulk::sire
