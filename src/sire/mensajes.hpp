// The plaintexts the relay seals: a request [RUC, kind, payload] and a reply {"Ok": value}
// or {"Err": message}, each written compact and read strictly.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sire/caja.hpp"

namespace zulk::sire {

using Json = nlohmann::json;

struct PedidoAbierto {
  std::string ruc;
  std::string accion;
  Json carga;
};

// An operation's answer: the JSON text of its value, or one message for the user. The value
// travels as text so that its keys keep the order they were written in.
using Respuesta = std::expected<std::string, std::string>;

std::expected<std::string, std::string> sellar_pedido(const CajaSire& caja, std::string_view ruc,
                                                      std::string_view accion, const Json& carga);
std::expected<PedidoAbierto, std::string> abrir_pedido(const CajaSire& caja, std::string_view sellado);

// The value must be JSON text: the opener refuses anything else.
std::string sellar_respuesta(const CajaSire& caja, const Respuesta& respuesta);
// The Err reply's message is the answer's message; a reply that does not open or read is
// refused with the relay's message.
Respuesta abrir_respuesta(const CajaSire& caja, std::string_view sellado);

// The plaintext readers by themselves: nothing for any text that breaks the form (a key
// given twice anywhere, other keys, anything but white space after the value).
std::optional<PedidoAbierto> leer_pedido(std::string_view texto);
std::optional<Respuesta> leer_respuesta(std::string_view texto);

}  // namespace zulk::sire
