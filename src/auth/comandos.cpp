// Registers the commands of users, sessions and the office network: each decodes its
// arguments and makes one call.
#include "auth/comandos.hpp"

#include "auth/presencia.hpp"
#include "auth/sesion.hpp"
#include "auth/usuarios.hpp"
#include "comandos/argumentos.hpp"
#include "oficina/acceso.hpp"
#include "oficina/busqueda.hpp"
#include "oficina/modo_cliente.hpp"
#include "oficina/modo_servidor.hpp"

namespace zulk::auth {

using comandos::Contexto;
using comandos::DatosUsuario;

void registrar_comandos(comandos::Tabla& tabla) {
  tabla.agregar("login", [](Contexto& c) -> comandos::Resultado {
    ZULK_ARGUMENTO(usuario, c.llamada, "username", std::string);
    ZULK_ARGUMENTO(clave, c.llamada, "password", std::string);
    return login(c.app, *c.estado, usuario, clave);
  });
  tabla.agregar("cerrar_sesion", [](Contexto& c) { return cerrar_sesion(*c.estado); });
  tabla.agregar("create_user", [](Contexto& c) -> comandos::Resultado {
    ZULK_ARGUMENTO(usuario, c.llamada, "username", std::string);
    ZULK_ARGUMENTO(clave, c.llamada, "password", std::string);
    ZULK_ARGUMENTO(nombre, c.llamada, "nombreCompleto", std::string);
    return create_user(*c.estado, usuario, clave, nombre);
  });
  tabla.agregar("guardar_usuario", [](Contexto& c) -> comandos::Resultado {
    ZULK_ARGUMENTO(datos, c.llamada, "datos", DatosUsuario);
    return guardar_usuario(*c.estado, datos);
  });
  tabla.agregar("listar_usuarios", [](Contexto& c) { return listar_usuarios(*c.estado); });
  tabla.agregar("actualizar_presencia", [](Contexto& c) -> comandos::Resultado {
    ZULK_ARGUMENTO(ruc, c.llamada, "ruc", std::optional<std::string>);
    return actualizar_presencia(*c.estado, ruc);
  });
  tabla.agregar("set_server_mode", [](Contexto& c) -> comandos::Resultado {
    ZULK_ARGUMENTO(oficina, c.llamada, "oficina", bool);
    return oficina::set_server_mode(c.app, *c.estado, oficina);
  });
  tabla.agregar("set_client_mode", [](Contexto& c) -> comandos::Resultado {
    ZULK_ARGUMENTO(host, c.llamada, "host", std::string);
    ZULK_ARGUMENTO(puerto, c.llamada, "port", std::uint16_t);
    return oficina::set_client_mode(c.app, *c.estado, host, puerto);
  });
  tabla.agregar("acceso_oficina", [](Contexto& c) -> comandos::Resultado {
    ZULK_ARGUMENTO(activar, c.llamada, "activar", std::optional<bool>);
    return oficina::acceso_oficina(c.app, *c.estado, activar);
  });
  tabla.agregar("buscar_servidores", [](Contexto&) { return oficina::buscar_servidores(); });
}

}  // namespace zulk::auth
