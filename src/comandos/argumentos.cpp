// The messages of argument decoding and the progress-channel argument.
#include "comandos/argumentos.hpp"

#include <fmt/format.h>

namespace zulk::comandos::argumentos {

std::string envuelto(const Llamada& llamada, std::string_view clave, std::string_view detalle) {
  return fmt::format("invalid args `{}` for command `{}`: {}", clave, llamada.comando, detalle);
}

std::expected<const Json*, std::string> buscar(const Llamada& llamada, std::string_view clave) {
  if (!llamada.argumentos)
    return std::unexpected(envuelto(
        llamada, clave,
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                    llamada.comando, clave)));
  // A body that is not an object has no keys: every argument is missing.
  const Json& objeto = *llamada.argumentos;
  if (!objeto.is_object()) return nullptr;
  const auto it = objeto.find(clave);
  return it == objeto.end() ? nullptr : &*it;
}

std::string falta(const Llamada& llamada, std::string_view clave) {
  return envuelto(llamada, clave,
                  fmt::format("command {} missing required key {}", llamada.comando, clave));
}

// A bad channel text is answered unwrapped; a missing or non-text value as any argument.
std::expected<Canal, std::string> canal(const Llamada& llamada, std::string_view clave) {
  auto texto = argumento<std::string>(llamada, clave);
  if (!texto) return std::unexpected(std::move(texto.error()));
  const auto numero = numero_de_canal(*texto);
  if (!numero)
    return std::unexpected(fmt::format("invalid channel value `{}`, expected a string in the `{}ID` format",
                                       *texto, prefijo_canal));
  return Canal{*numero, llamada.respuesta};
}

}  // namespace zulk::comandos::argumentos
