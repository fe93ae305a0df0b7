// The users screen's commands: create_user, guardar_usuario and listar_usuarios.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/estado.hpp"
#include "comandos/llamada.hpp"
#include "comandos/registros.hpp"

namespace zulk::auth {

// One element of the reply of listar_usuarios.
struct Usuario {
  std::string id;
  std::string usuario;
  std::string nombre;
  std::string rol;
  bool activo = false;
  std::vector<std::string> empresas;
};
constexpr auto declaracion(comandos::Tipo<Usuario>) {
  using comandos::requerido;
  return comandos::registro("Usuario", requerido("id", &Usuario::id), requerido("usuario", &Usuario::usuario),
                            requerido("nombre", &Usuario::nombre), requerido("rol", &Usuario::rol),
                            requerido("activo", &Usuario::activo), requerido("empresas", &Usuario::empresas));
}

comandos::Resultado create_user(app::AppState& estado, const std::string& usuario, const std::string& clave,
                                const std::string& nombre_completo);
comandos::Resultado guardar_usuario(app::AppState& estado, const comandos::DatosUsuario& datos);
comandos::Resultado listar_usuarios(app::AppState& estado);

// PostgreSQL's text form of a text[] value, each element quoted, and its reader.

}  // namespace zulk::auth
