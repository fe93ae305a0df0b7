// The process-wide slot of the dialogs and their headless stand-in.
#include "plataforma/dialogos.hpp"

#include <mutex>

namespace zulk::plataforma {

namespace {

constexpr const char* sin_ventana = "El programa funciona sin ventana y no puede mostrar diálogos.";

std::mutex cerrojo;
std::shared_ptr<Dialogos>& instalados() {
  static std::shared_ptr<Dialogos> d = std::make_shared<SinDialogos>();
  return d;
}

}  // namespace

Eleccion SinDialogos::guardar_como(const PedidoGuardarComo&) { return std::unexpected(std::string(sin_ventana)); }
Eleccion SinDialogos::elegir_carpeta(const std::string&) { return std::unexpected(std::string(sin_ventana)); }
Eleccion SinDialogos::abrir(const PedidoAbrir&) { return std::unexpected(std::string(sin_ventana)); }
bool SinDialogos::abrir_carpeta(const std::filesystem::path&) { return false; }

void instalar_dialogos(std::shared_ptr<Dialogos> d) {
  std::lock_guard l(cerrojo);
  instalados() = d ? std::move(d) : std::make_shared<SinDialogos>();
}

std::shared_ptr<Dialogos> dialogos() {
  std::lock_guard l(cerrojo);
  return instalados();
}

}  // namespace zulk::plataforma
