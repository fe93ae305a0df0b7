// An office with a logged-in administrator (through the `login` command) for the company
// tests, and the small helpers they share.
#pragma once

#include <memory>
#include <string>

#include "auth/entorno_sesion.hpp"

namespace zulk::pruebas {

// The arguments of `crear_empresa` for a company of 2024 in PEN.
inline Json nueva_empresa(const std::string& ruc, const std::string& origen = "vacio",
                          const std::string& nombre = "") {
  return {{"ruc", ruc},
          {"nombre", nombre.empty() ? "Empresa " + ruc : nombre},
          {"direccion", "Av. Lima 123"},
          {"moneda", "PEN"},
          {"ejercicio", 2024},
          {"origen", origen}};
}

class PruebaEmpresas : public PruebaSesion {
 protected:
  void SetUp() override {
    PruebaSesion::SetUp();
    crear_admin();
    const Json sesion = servidor->entrar("admin", "clave-admin");
    ASSERT_TRUE(sesion.is_object()) << sesion.dump();
  }

  Equipo& admin() { return *servidor; }

  // Another computer with its own session: a new user of `rol`, or the administrator again.
  std::unique_ptr<Equipo> estacion(const std::string& usuario, const std::string& rol) {
    const std::string clave = "clave-" + usuario;
    if (usuario != "admin") guardar(*servidor, usuario, rol, clave);
    auto e = std::make_unique<Equipo>();
    hacer_servidor(*e);
    const Json sesion = e->entrar(usuario, usuario == "admin" ? "clave-admin" : clave);
    EXPECT_TRUE(sesion.is_object()) << sesion.dump();
    return e;
  }

  void crear(const std::string& ruc, const std::string& origen = "vacio", const std::string& nombre = "") {
    admin().ok("crear_empresa", nueva_empresa(ruc, origen, nombre));
  }

  // The failure text of a command that must fail.
  std::string mensaje(Equipo& e, const std::string& comando, Json argumentos) {
    const Json r = e.error(comando, std::move(argumentos));
    return r.is_string() ? r.get<std::string>() : r.dump();
  }

  // The administrator's account sheet call.
  Contestacion guardar_ficha(Equipo& e, const std::string& ruc, const std::string& codigo, bool editar, Json ficha,
                             const std::string& nombre = "Cuenta") {
    return e.llamar("guardar_cuenta",
                    {{"ruc", ruc}, {"codigo", codigo}, {"nombre", nombre}, {"editar", editar}, {"configuracion", ficha}});
  }

  // One statement on a connection of the station's session pool: the user's own role.
  template <class... A>
  std::expected<db::Resultado, std::string> como(Equipo& e, const std::string& sql, A&&... args) {
    auto pool = e.estado->pool_sesion.copiar();
    auto c = exigir(pool->tomar());
    auto r = c->ejecutar(sql, std::forward<A>(args)...);
    if (!r) return std::unexpected(db::mensaje_de_error(r.error()));
    return std::move(*r);
  }

  // The account's sheet as the chart reader returns it (null when it has none or is missing).
  Json ficha_de(const std::string& ruc, const std::string& codigo) {
    for (const auto& c : admin().ok("cuentas_empresa", {{"ruc", ruc}}))
      if (c["cuenta"] == codigo) return c["configuracion"];
    return nullptr;
  }
};

// A plain sheet that passes every rule for an ordinary detail account of class `clase`.
inline Json ficha_simple(const std::string& clase = "A") {
  return {{"clase", clase}, {"nivel", "1"}, {"registro", "M"}, {"anexo", ""}, {"balance", "AUTO"},
          {"funcion", "AUTO"}, {"naturaleza", "AUTO"}};
}

}  // namespace zulk::pruebas
