// The error of a backup, restore or update step, in the classes that decide what the user
// reads (mensaje_de_respaldo).
#pragma once

#include <expected>
#include <string>

#include "db/error.hpp"

namespace zulk::respaldos {

struct ErrorRespaldo {
  enum class Clase {
    mensaje,     // a sentence for the user: the step's own or one it attached over a cause
    base_datos,  // the database client failed or the server refused
    archivo,     // reading or writing a file failed
  };
  Clase clase = Clase::mensaje;
  std::string texto;  // the sentence, or the database's or system's description
  std::string causa;  // under an attached sentence: what failed underneath; never shown

  static ErrorRespaldo mensaje(std::string texto, std::string causa = {}) {
    return {Clase::mensaje, std::move(texto), std::move(causa)};
  }
  static ErrorRespaldo base(const db::ErrorBd& error) { return {Clase::base_datos, db::mensaje_de_error(error), {}}; }
  static ErrorRespaldo archivo(std::string sistema) { return {Clase::archivo, std::move(sistema), {}}; }
};

template <class T>
using Intento = std::expected<T, ErrorRespaldo>;

inline std::unexpected<ErrorRespaldo> falla(std::string texto, std::string causa = {}) {
  return std::unexpected(ErrorRespaldo::mensaje(std::move(texto), std::move(causa)));
}
inline std::unexpected<ErrorRespaldo> falla_bd(const db::ErrorBd& error) {
  return std::unexpected(ErrorRespaldo::base(error));
}
inline std::unexpected<ErrorRespaldo> falla_archivo(std::string sistema) {
  return std::unexpected(ErrorRespaldo::archivo(std::move(sistema)));
}

}  // namespace zulk::respaldos
