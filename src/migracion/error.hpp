// The error of a migration step and the one sentence the user reads for it.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "db/error.hpp"

namespace zulk::migracion {

// A cause with the context sentences wrapped around it, innermost first. What the user reads
// depends on the cause's class (mensaje_de_migracion).
struct ErrorMigracion {
  enum class Clase {
    mensaje,     // a sentence of the step itself
    base_datos,  // the database client failed or the server refused
    archivo,     // opening, reading or listing a file or folder failed
  };
  Clase clase = Clase::mensaje;
  std::string texto;                   // the sentence, or the database's or system's description
  std::vector<std::string> contextos;  // sentences wrapped around the cause, innermost first

  static ErrorMigracion mensaje(std::string texto) { return {Clase::mensaje, std::move(texto), {}}; }
  static ErrorMigracion base(const db::ErrorBd& error);
  static ErrorMigracion archivo(const std::error_code& error);
  static ErrorMigracion archivo(std::string descripcion) { return {Clase::archivo, std::move(descripcion), {}}; }

  ErrorMigracion&& en_contexto(std::string contexto) && {
    contextos.push_back(std::move(contexto));
    return std::move(*this);
  }
};

template <class T>
using Intento = std::expected<T, ErrorMigracion>;

inline std::unexpected<ErrorMigracion> falla(std::string texto) {
  return std::unexpected(ErrorMigracion::mensaje(std::move(texto)));
}
inline std::unexpected<ErrorMigracion> falla_archivo(const std::error_code& error) {
  return std::unexpected(ErrorMigracion::archivo(error));
}
inline std::unexpected<ErrorMigracion> falla_archivo(int numero) {
  return falla_archivo(std::error_code(numero, std::generic_category()));
}

// The failure of `intento` with `contexto` wrapped around it; a success passes unchanged.
template <class T>
Intento<T> en_contexto(Intento<T> intento, std::string contexto) {
  if (!intento) return std::unexpected(std::move(intento.error()).en_contexto(std::move(contexto)));
  return intento;
}

// Database errors and file errors give two fixed sentences; anything else the outermost
// context, or the cause's own text when there is none.
std::string mensaje_de_migracion(const ErrorMigracion& error);

// The same sentence for a writing step; a database error's own text goes to standard error
// with the step it broke, so that a refused rule can be told from a taken RUC.
std::string mensaje_registrado(std::string_view paso, const ErrorMigracion& error);
std::string mensaje_registrado(std::string_view paso, const db::ErrorBd& error);

}  // namespace zulk::migracion
