// The desktop shell's application handle as commands see it: folders, windows, the tray icon.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace zulk::plataforma {

class Aplicacion {
 public:
  virtual ~Aplicacion() = default;
  // The roaming application-data folder (config.toml, zulk.lock, pgdata, Respaldos).
  virtual std::expected<std::filesystem::path, std::string> carpeta_datos() const = 0;
  // The local application-data folder (engine, web view data, caches).
  virtual std::expected<std::filesystem::path, std::string> carpeta_local() const = 0;
  // Sets a 128x128 RGBA image as the icon of the window `vista`; fails with the shell's text.
  virtual std::expected<void, std::string> icono_ventana(const std::string& vista,
                                                         std::span<const unsigned char> rgba) = 0;
  // Sets the image on the notification-area icon `id`; false when there is no such icon.
  virtual std::expected<bool, std::string> icono_bandeja(const std::string& id,
                                                         std::span<const unsigned char> rgba) = 0;
  // Asks the event loop to end with this exit code.
  virtual void salir(int codigo) = 0;
  // True when the program shows a window (false for the headless transport).
  virtual bool escritorio() const = 0;
};

}  // namespace zulk::plataforma
