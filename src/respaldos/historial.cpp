// Reading and appending the backup history; a damaged file is never overwritten.
#include "respaldos/historial.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "comun/hora.hpp"
#include "comun/temporal.hpp"
#include "comun/utf8.hpp"

namespace zulk::respaldos {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t maximo_entradas = 100;
constexpr std::uintmax_t tamano_maximo = 16 * 1024 * 1024;

}  // namespace

Intento<std::vector<Evento>> leer_historial_respaldos(const fs::path& datos) {
  const fs::path ruta = datos / archivo_historial;
  std::error_code ec;
  const auto tamano = fs::file_size(ruta, ec);
  if (ec == std::errc::no_such_file_or_directory) return std::vector<Evento>{};
  if (ec) return falla_archivo(ec.message());
  if (tamano > tamano_maximo) return falla("El historial local de respaldos está dañado.");
  std::ifstream f(ruta, std::ios::binary);
  if (!f) return falla_archivo(std::strerror(errno));
  const std::string texto(std::istreambuf_iterator<char>(f), {});
  if (f.bad()) return falla_archivo(std::strerror(errno));
  auto eventos = comandos::leer_texto<std::vector<Evento>>(texto);
  if (!eventos) return falla("El historial local de respaldos está dañado.", eventos.error());
  return std::move(*eventos);
}

void anotar_respaldo(const fs::path& datos, std::string_view accion, std::string_view responsable,
                     const std::optional<fs::path>& ruta, bool correcto) {
  const auto fallo = [] { std::fputs("No se pudo actualizar el historial local de respaldos.\n", stderr); };
  auto eventos = leer_historial_respaldos(datos);
  if (!eventos) return fallo();
  Evento nuevo{comun::hora_rfc3339(), std::string(accion), std::string(responsable),
               ruta ? std::optional(ruta->string()) : std::nullopt, correcto};
  if (!comun::es_utf8(nuevo.accion) || !comun::es_utf8(nuevo.responsable) || (nuevo.ruta && !comun::es_utf8(*nuevo.ruta)))
    return fallo();
  if (eventos->size() >= maximo_entradas) eventos->resize(maximo_entradas - 1);
  eventos->insert(eventos->begin(), std::move(nuevo));
  if (!comun::reemplazar_archivo(datos, std::string(archivo_historial), comandos::escribir_texto(*eventos)))
    return fallo();
}

}  // namespace zulk::respaldos
