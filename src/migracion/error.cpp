// The migration error's classes and the sentence each one shows.
#include "migracion/error.hpp"

#include <cstdio>

namespace zulk::migracion {

ErrorMigracion ErrorMigracion::base(const db::ErrorBd& error) {
  return {Clase::base_datos, db::mensaje_de_error(error), {}};
}

ErrorMigracion ErrorMigracion::archivo(const std::error_code& error) { return {Clase::archivo, error.message(), {}}; }

std::string mensaje_de_migracion(const ErrorMigracion& error) {
  switch (error.clase) {
    case ErrorMigracion::Clase::base_datos:
      return "No se pudo completar la operación en PostgreSQL. Comprueba si la empresa ya existe y actualiza la lista.";
    case ErrorMigracion::Clase::archivo:
      return "No se pudo leer la copia. Revisa los permisos y los archivos DBF.";
    case ErrorMigracion::Clase::mensaje:
      break;
  }
  return error.contextos.empty() ? error.texto : error.contextos.back();
}

std::string mensaje_registrado(std::string_view paso, const ErrorMigracion& error) {
  if (error.clase == ErrorMigracion::Clase::base_datos)
    std::fprintf(stderr, "zulk: migración, %.*s: %s\n", static_cast<int>(paso.size()), paso.data(), error.texto.c_str());
  return mensaje_de_migracion(error);
}

std::string mensaje_registrado(std::string_view paso, const db::ErrorBd& error) {
  return mensaje_registrado(paso, ErrorMigracion::base(error));
}

}  // namespace zulk::migracion
