// Office access: only the settings file changes; the next server preparation applies it.
#include "oficina/acceso.hpp"

#include "app/configuracion.hpp"
#include "comandos/argumentos.hpp"
#include "oficina/descubrimiento.hpp"
#include "respaldos/guardia.hpp"

namespace zulk::oficina {

namespace {

constexpr std::string_view solo_servidor = "Usa Zulk en el servidor.";

struct EstadoOficina {
  std::string nombre;
  std::uint16_t puerto = 0;
  std::optional<bool> oficina;
  bool reiniciar = false;
};
constexpr auto declaracion(comandos::Tipo<EstadoOficina>) {
  using comandos::requerido;
  return comandos::registro("EstadoOficina", requerido("nombre", &EstadoOficina::nombre),
                            requerido("puerto", &EstadoOficina::puerto),
                            comandos::opcional("oficina", &EstadoOficina::oficina),
                            requerido("reiniciar", &EstadoOficina::reiniciar));
}

}  // namespace

comandos::Resultado acceso_oficina(plataforma::Aplicacion& app, app::AppState& estado, std::optional<bool> activar) {
  auto cerrojo = estado.cerrojo_sesion.tomar();
  if (auto r = respaldos::exigir_admin_servidor(estado); !r) return comandos::fallo(r.error());
  auto carpeta = app.carpeta_datos();
  if (!carpeta) return comandos::fallo("No se encontró la configuración.");
  auto leida = app::cargar_configuracion(*carpeta);
  if (!leida) return comandos::fallo("No se pudo leer la configuración.");
  if (!*leida || !std::holds_alternative<app::ConfigServidor>(**leida)) return comandos::fallo(std::string(solo_servidor));
  auto config = std::get<app::ConfigServidor>(**leida);
  if (activar) {
    config.oficina = *activar;
    if (!app::guardar_configuracion(*carpeta, config)) return comandos::fallo("No se pudo guardar el acceso de oficina.");
  }
  // The flag in force is the one the first preparation of this run applied.
  const auto en_curso = estado.oficina_en_curso.leer();
  const bool reiniciar = !en_curso || *en_curso != config.oficina;
  return comandos::resultado_de(EstadoOficina{nombre_equipo(), config.port, config.oficina, reiniciar});
}

}  // namespace zulk::oficina
