// Protected secrets: UTF-8 text sealed by the platform's data protection, as padded base64.
#include "app/secretos.hpp"

#include <sodium.h>

#include <optional>
#include <span>
#include <vector>

#include "comun/base64.hpp"
#include "comun/utf8.hpp"
#include "plataforma/proteccion.hpp"

namespace zulk::app {

namespace fs = std::filesystem;

namespace {

std::span<const unsigned char> bytes(std::string_view s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

std::expected<std::string, std::string> proteger(std::string_view texto, const std::optional<fs::path>& carpeta) {
  if (!comun::es_utf8(texto)) return std::unexpected(std::string("El texto a proteger no es UTF-8 válido."));
  auto sellado = carpeta ? plataforma::cifrado_windows(bytes(texto), plataforma::Direccion::proteger, *carpeta)
                         : plataforma::cifrado_windows(bytes(texto), plataforma::Direccion::proteger);
  if (!sellado) return std::unexpected(sellado.error());
  return comun::a_base64({reinterpret_cast<const char*>(sellado->data()), sellado->size()});
}

std::expected<std::string, std::string> recuperar(std::string_view protegido, const std::optional<fs::path>& carpeta) {
  auto datos = comun::de_base64(protegido);
  if (!datos) return std::unexpected(datos.error());
  auto abierto = carpeta ? plataforma::cifrado_windows(bytes(*datos), plataforma::Direccion::desproteger, *carpeta)
                         : plataforma::cifrado_windows(bytes(*datos), plataforma::Direccion::desproteger);
  if (!abierto) return std::unexpected(abierto.error());
  std::string texto(abierto->begin(), abierto->end());
  sodium_memzero(abierto->data(), abierto->size());
  if (!comun::es_utf8(texto)) return std::unexpected(std::string("El secreto recuperado no es UTF-8 válido."));
  return texto;
}

}  // namespace

std::expected<std::string, std::string> proteger_secreto(std::string_view texto) {
  return proteger(texto, std::nullopt);
}

std::expected<std::string, std::string> recuperar_secreto(std::string_view protegido) {
  return recuperar(protegido, std::nullopt);
}

std::expected<std::string, std::string> proteger_secreto(std::string_view texto, const fs::path& carpeta_clave) {
  return proteger(texto, carpeta_clave);
}

std::expected<std::string, std::string> recuperar_secreto(std::string_view protegido, const fs::path& carpeta_clave) {
  return recuperar(protegido, carpeta_clave);
}

}  // namespace zulk::app
