// A missing value turned into an error with the caller's own sentence; used by the readers of
// outside files wherever "not found" has a fixed message.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zulk::migracion {

// The value, or `mensaje` when there is none.
template <class T>
std::expected<T, std::string> exigir_valor(std::optional<T> valor, std::string_view mensaje) {
  if (!valor) return std::unexpected(std::string(mensaje));
  return std::move(*valor);
}

// The referred value, or `mensaje` when the reference is null.
template <class T>
std::expected<std::reference_wrapper<T>, std::string> exigir_referencia(T* valor, std::string_view mensaje) {
  if (valor == nullptr) return std::unexpected(std::string(mensaje));
  return std::ref(*valor);
}

}  // namespace zulk::migracion
