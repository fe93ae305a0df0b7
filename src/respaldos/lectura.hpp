// The one reader of backup files: every record checked against the file's own metadata and
// the built-in table list, in verification mode or handing the rows to a load.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "respaldos/archivo.hpp"
#include "respaldos/contenido.hpp"

namespace zulk::respaldos {

// What a load does at the reader's steps (the full load and the company staging of the
// restores). Verification passes none and loads nothing.
class Carga {
 public:
  virtual ~Carga() = default;
  // Before the first table, once the metadata agrees with the magic.
  virtual Intento<void> preparar(const Cabecera& cabecera) = 0;
  // A table of the expected list: its stored heading, or none when the file holds no
  // records for it. True when its rows are to be loaded.
  virtual Intento<bool> tabla(std::string_view nombre, const std::optional<std::string>& encabezado) = 0;
  // A COPY text piece of a loaded table, as stored.
  virtual Intento<void> pieza(std::string_view datos) = 0;
  // The end of a loaded table with the file's row count.
  virtual Intento<void> fin_tabla(std::uint64_t filas) = 0;
  // After the end record.
  virtual Intento<void> terminar(const Cabecera& cabecera) = 0;
};

struct Verificacion {
  Resumen resumen;
  std::string huella;
};
constexpr auto declaracion(comandos::Tipo<Verificacion>) {
  return comandos::registro("Verificacion", comandos::requerido("resumen", &Verificacion::resumen),
                            comandos::requerido("huella", &Verificacion::huella));
}

// Where the reader takes its records from: the decrypted file, or plaintext records.
class FuenteRegistros {
 public:
  virtual ~FuenteRegistros() = default;
  virtual bool magia_empresa() const = 0;
  virtual Intento<RegistroLeido> siguiente() = 0;
  // The end record and the end of the input; the file's digest.
  virtual Intento<std::string> cerrar() = 0;
};

// Every check after the container's own, on the records in order.
Intento<Verificacion> leer_contenido(FuenteRegistros& fuente, Carga* carga = nullptr);

// The file's stored summary and digest.
Intento<Verificacion> leer_respaldo(const std::filesystem::path& ruta, std::string_view clave, Carga* carga = nullptr);
Intento<Verificacion> leer_respaldo(Entrada& entrada, std::string_view clave, Carga* carga = nullptr);

// The stored column list of a heading for `tabla` (empty for a table the writing database
// did not have), or the fault.
Intento<std::string> columnas_de_encabezado(std::string_view encabezado, std::string_view tabla);
// A row-count record's value.
Intento<std::uint64_t> filas_de_registro(std::string_view carga);
// The metadata, which must agree with the file's magic.
Intento<Cabecera> cabecera_de_registro(std::string_view carga, bool magia_empresa);

}  // namespace zulk::respaldos
