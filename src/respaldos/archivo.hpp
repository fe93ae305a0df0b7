// The encrypted container of backup files: magic and salt, then records of a length and an
// AES-256-GCM body over a type byte and a zlib stream, keyed by Argon2id from the password
// and chained by a record counter in the nonce; SHA-256 over every byte is the file's digest.
#pragma once

#include <openssl/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "plataforma/descriptor.hpp"
#include "respaldos/error.hpp"

namespace zulk::respaldos {

inline constexpr std::string_view magia_servidor = "ZULKBK01";
inline constexpr std::string_view magia_empresa = "ZULKEM01";
inline constexpr std::size_t carga_maxima = 8'388'608;       // inflated payload of one record
inline constexpr std::uint32_t cuerpo_minimo = 17;           // one ciphertext byte and the tag
inline constexpr std::uint32_t cuerpo_maximo = 8'454'144;    // 8 MiB + 64 KiB

enum Tipo : std::uint8_t {
  tipo_datos = 1,       // a piece of the table's COPY text
  tipo_encabezado = 2,  // "schema.table(columns)"
  tipo_filas = 3,       // the table's row count, 8 bytes big-endian
  tipo_cabecera = 4,    // the metadata `Cabecera`, compact JSON
  tipo_fin = 5,         // empty
};

inline constexpr std::string_view incompleto = "El respaldo está incompleto o dañado.";
inline constexpr std::string_view no_compatible = "El archivo no es un respaldo compatible de Zulk.";
inline constexpr std::string_view clave_invalida = "Usa una contraseña de respaldo de 12 a 256 caracteres.";
inline constexpr std::string_view no_descifra = "Contraseña incorrecta o respaldo dañado.";

// At most 1,024 UTF-8 bytes, and 12 to 256 characters once white space is cut from both ends
// (the key is still derived from the password as given).
Intento<void> comprobar_clave_respaldo(std::string_view clave);

// Where the container's bytes go: a file through an 8,192-byte buffer, or memory.
class Salida {
 public:
  virtual ~Salida() = default;
  virtual Intento<void> escribir(std::string_view bytes) = 0;
};

class SalidaArchivo : public Salida {
 public:
  explicit SalidaArchivo(int fd) : fd_(fd) { buffer_.reserve(capacidad); }
  Intento<void> escribir(std::string_view bytes) override;
  // Writes out what the buffer holds; syncing the file is the caller's.
  Intento<void> vaciar();

 private:
  static constexpr std::size_t capacidad = 8192;
  Intento<void> escribir_todo(std::string_view bytes);
  int fd_;
  std::string buffer_;
};

class SalidaMemoria : public Salida {
 public:
  Intento<void> escribir(std::string_view bytes) override {
    datos.append(bytes);
    return {};
  }
  std::string datos;
};

// Where the container's bytes come from.
class Entrada {
 public:
  virtual ~Entrada() = default;
  // Up to `n` bytes into `destino`, fewer only at the end; 0 at the end.
  virtual Intento<std::size_t> leer(char* destino, std::size_t n) = 0;
};

class EntradaArchivo : public Entrada {
 public:
  explicit EntradaArchivo(plataforma::Descriptor fd) : fd_(std::move(fd)) {}
  Intento<std::size_t> leer(char* destino, std::size_t n) override;

 private:
  plataforma::Descriptor fd_;
};

class EntradaMemoria : public Entrada {
 public:
  explicit EntradaMemoria(std::string_view datos) : datos_(datos) {}
  Intento<std::size_t> leer(char* destino, std::size_t n) override;

 private:
  std::string_view datos_;
};

struct RegistroLeido {
  std::uint8_t tipo = 0;
  std::string carga;
};

// The cipher, digest and counter of one file, shared by both directions. Its key is wiped
// when it goes.
class Sello;

class EscrituraRespaldo {
 public:
  EscrituraRespaldo(EscrituraRespaldo&&) noexcept;
  ~EscrituraRespaldo();

 private:
  friend Intento<EscrituraRespaldo> escribir_cabecera_respaldo(Salida&, std::string_view, bool);
  friend Intento<void> escribir_registro_respaldo(EscrituraRespaldo&, std::uint8_t, std::string_view);
  friend std::string huella_respaldo(EscrituraRespaldo&);
  EscrituraRespaldo(Salida& salida, std::unique_ptr<Sello> sello);
  Salida* salida_;
  std::unique_ptr<Sello> sello_;
};

class LecturaRespaldo {
 public:
  LecturaRespaldo(LecturaRespaldo&&) noexcept;
  ~LecturaRespaldo();
  bool empresa() const { return empresa_; }  // the file carries the company magic

 private:
  friend Intento<LecturaRespaldo> leer_cabecera_respaldo(Entrada&, std::string_view);
  friend Intento<RegistroLeido> leer_registro_respaldo(LecturaRespaldo&);
  friend Intento<std::string> cerrar_lectura_respaldo(LecturaRespaldo&);
  LecturaRespaldo(Entrada& entrada, std::unique_ptr<Sello> sello, bool empresa);
  Entrada* entrada_;
  std::unique_ptr<Sello> sello_;
  bool empresa_;
};

// Magic (the company one when `empresa`), fresh salt, then the password rule and the key.
Intento<EscrituraRespaldo> escribir_cabecera_respaldo(Salida& salida, std::string_view clave, bool empresa);
// One record; a payload above 8 MiB is refused.
Intento<void> escribir_registro_respaldo(EscrituraRespaldo& estado, std::uint8_t tipo, std::string_view carga);
// The 64 lower-case hex digits of the digest of everything written so far.
std::string huella_respaldo(EscrituraRespaldo& estado);

// Magic and salt, then the password rule and the key; the magic is tested first.
Intento<LecturaRespaldo> leer_cabecera_respaldo(Entrada& entrada, std::string_view clave);
// The next record, authenticated, decrypted and inflated.
Intento<RegistroLeido> leer_registro_respaldo(LecturaRespaldo& estado);
// The next record, which must be of `tipo`; its payload.
Intento<std::string> leer_registro_tipo(LecturaRespaldo& estado, std::uint8_t tipo);
// The empty end record and then the end of the file; the file's digest.
Intento<std::string> cerrar_lectura_respaldo(LecturaRespaldo& estado);

}  // namespace zulk::respaldos
