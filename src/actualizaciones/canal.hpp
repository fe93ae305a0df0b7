// The signed update channel: the envelope `Sobre`, the publication `Publicacion`, their
// strict readers, the signature check and the version comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zulk::actualizaciones {

inline constexpr std::string_view destino_canal = "zulk-windows-x64-beta-v1";
inline constexpr std::size_t tope_canal = 16'384;
inline constexpr std::uint64_t tope_instalador = 209'715'200;

inline constexpr std::string_view mensaje_canal =
    "No se pudo consultar el canal de actualizaciones. Revisa Internet e inténtalo de nuevo.";
inline constexpr std::string_view mensaje_verificacion =
    "No se pudo verificar la firma o el contenido de la actualización. Se canceló la operación.";

struct Sobre {
  std::string datos;  // the publication's JSON text, unescaped: the signed bytes
  std::string firma;  // standard base64 of 64 bytes
};

struct Publicacion {
  std::string destino;
  std::string version;
  std::string notas;
  std::uint64_t bytes = 0;
  std::string sha256;
  bool operator==(const Publicacion&) const = default;
};

// JSON text read with no key twice in any object, nothing but white space after the value,
// and at most 128 levels of objects and arrays. False on any fault.
bool json_estricto(std::string_view texto);

// Read strictly: every key once, no other, nothing but white space after, at most 128
// levels deep; an array of the values in table order is read too. False on any fault.
std::expected<Sobre, std::string_view> leer_sobre(std::string_view texto);
std::expected<Publicacion, std::string_view> leer_publicacion(std::string_view texto);

// The publication, from a channel body and the publishing key (44 base64 characters).
// Nothing of `datos` is read before its signature holds. The verification message on any fault.
std::expected<Publicacion, std::string_view> verificar_publicacion(std::string_view cuerpo, std::string_view clave);

// Whether the publication's version is strictly greater than `actual`.
std::expected<bool, std::string_view> es_version_nueva(const Publicacion& publicacion, std::string_view actual);

// The JSON object the page gets: destino, version, notas, bytes, sha256, in that order.
std::string escribir_publicacion(const Publicacion& publicacion);

}  // namespace zulk::actualizaciones
