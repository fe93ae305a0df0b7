// The channel fetched, verified and compared: the one road of the offer and of the install.
#pragma once

#include <expected>
#include <optional>
#include <string_view>

#include "actualizaciones/canal.hpp"
#include "actualizaciones/cliente.hpp"

namespace zulk::actualizaciones {

struct Consultada {
  ClienteActualizaciones cliente;
  std::optional<Publicacion> nueva;  // none when the channel holds no newer version
};

std::expected<Consultada, std::string_view> consultar_canal();

}  // namespace zulk::actualizaciones
