// The downloaded installer: its folder, the temporary file it is written to, the download,
// the size and digest check, its start, and the removal of leftovers.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "actualizaciones/canal.hpp"
#include "actualizaciones/cliente.hpp"
#include "comandos/avance.hpp"
#include "plataforma/aplicacion.hpp"
#include "plataforma/descriptor.hpp"

namespace zulk::actualizaciones {

inline constexpr std::string_view mensaje_preparacion =
    "No se pudo preparar el instalador. Revisa el espacio disponible y los permisos.";
inline constexpr std::string_view mensaje_descarga =
    "No se pudo descargar el instalador. Vuelve a buscar actualizaciones.";

// `Actualizaciones` in the local data folder.
std::expected<std::filesystem::path, std::string_view> carpeta_descargas(const plataforma::Aplicacion& app);

// "Zulk-" + 6 random characters + ".exe", made new (O_EXCL, 0700) in the folder and open
// for writing; the file goes when its owner does, whatever the outcome.
class InstaladorTemporal {
 public:
  static std::expected<InstaladorTemporal, std::string_view> crear(const std::filesystem::path& carpeta);
  InstaladorTemporal(InstaladorTemporal&&) noexcept = default;
  InstaladorTemporal& operator=(InstaladorTemporal&&) noexcept = default;
  ~InstaladorTemporal();

  const std::filesystem::path& ruta() const { return ruta_; }
  int fd() const { return escritura_.get(); }
  // Flushes to the disk and closes the writing descriptor: a file open for writing cannot run.
  std::expected<void, std::string_view> cerrar();

 private:
  InstaladorTemporal(std::filesystem::path ruta, plataforma::Descriptor fd)
      : ruta_(std::move(ruta)), escritura_(std::move(fd)) {}
  std::filesystem::path ruta_;
  plataforma::Descriptor escritura_;
};

// GET "{base}/Zulk-Setup-{version}.exe" within 600 s. Once the status is 200 and any
// declared length is `bytes`, the temporary installer is made in `carpeta` as `destino` and
// the body streamed into it, counted against `bytes` as it arrives, with progress
// "Descargando instalador" once per whole percent; then flushed and closed.
std::expected<void, std::string_view> descargar_instalador(const ClienteActualizaciones& cliente,
                                                           const Publicacion& publicacion,
                                                           const std::filesystem::path& carpeta,
                                                           std::optional<InstaladorTemporal>& destino,
                                                           const comandos::Canal* avance);

// The file opened for reading, when its size is `bytes` and its SHA-256 the publication's
// (either letter case). The descriptor is the one that will run: what was checked is what runs.
std::expected<plataforma::Descriptor, std::string_view> verificar_instalador(const std::filesystem::path& ruta,
                                                                             const Publicacion& publicacion);

// Runs the checked descriptor with the single argument "/ZULKUPDATE" in a session of its
// own, with this program's environment and folder and no other descriptor; not waited for.
// False when it could not start. `ruta` is only its name (argv[0]).
bool iniciar_instalador(const std::filesystem::path& ruta, int instalador);

// Deletes the plain files "Zulk-*.exe" of the download folder; links, folders and other
// names stay. Never fails.
void limpiar_instaladores(const plataforma::Aplicacion& app);

}  // namespace zulk::actualizaciones
