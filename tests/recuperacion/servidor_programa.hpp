// The real program made a server for the crash tests: its set-up through commands, purchases,
// the pid of its database server and a superuser connection to it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>
#include <string_view>

#include "app/configuracion.hpp"
#include "app/secretos.hpp"
#include "comun/programa.hpp"
#include "db/conexion.hpp"

namespace zulk::pruebas {

using nlohmann::json;

inline constexpr const char* ruc = "20100000001";

inline json ok(const Programa& p, std::string_view comando, const json& argumentos = json::object()) {
  const json r = llamar(p, comando, argumentos);
  EXPECT_TRUE(r.contains("ok")) << comando << ": " << r.dump();
  return r.value("ok", json());
}

// A fresh computer made the server: settings, database, first administrator, logged in, a
// company with a small chart and March 2024 open. Returns the administrator's password.
inline std::string preparar(const Programa& p, bool oficina = false) {
  EXPECT_EQ(llamar(p, "bootstrap", json::object()), (json{{"ok", nullptr}}));
  const json estado = ok(p, "set_server_mode", {{"oficina", oficina}});
  const std::string clave = estado["admin_credentials"][1];
  ok(p, "login", {{"username", "admin"}, {"password", clave}});
  ok(p, "crear_empresa", {{"ruc", ruc},
                          {"nombre", "Empresa de prueba"},
                          {"direccion", "Av. Lima 123"},
                          {"moneda", "PEN"},
                          {"ejercicio", 2024},
                          {"origen", "archivo"},
                          {"archivo", "10\tEfectivo\n101\tCaja\n1011\tCaja MN\n60\tCompras\n601\tMercaderías\n"
                                      "6011\tMercaderías\n"}});
  ok(p, "abrir_periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}});
  return clave;
}

// The keys of journals 01 and 02.
inline std::vector<std::string> subdiarios(const Programa& p) {
  std::vector<std::string> r;
  for (const auto& s : ok(p, "listar_subdiarios", {{"empresa", ruc}}))
    if (s["codigo"] == "01" || s["codigo"] == "02") r.push_back(s["clave"]);
  return r;
}

// A purchase of 10.00 in March 2024 with the given id.
inline json compra(const std::string& id, const std::string& subdiario) {
  return {{"ruc", ruc},
          {"ejercicio", 2024},
          {"mes", 3},
          {"datos",
           {{"id", id},
            {"fecha", "2024-03-15"},
            {"subdiario", subdiario},
            {"glosa", "Compra de mercadería"},
            {"lineas",
             {{{"cuenta", "6011"}, {"debe", "10.00"}, {"haber", "0.00"}},
              {{"cuenta", "1011"}, {"debe", "0.00"}, {"haber", "10.00"}}}}}}};
}

inline pid_t pid_del_servidor(const Programa& p) {
  std::ifstream f(p.home() / "config" / "pgdata" / "postmaster.pid");
  pid_t pid = 0;
  f >> pid;
  return pid;
}

// The superuser's connection, with the password the program keeps protected in its home.
inline db::Conexion superusuario(const Programa& p) {
  const auto config = app::cargar_configuracion(p.home() / "config");
  const auto& servidor = std::get<app::ConfigServidor>(**config);
  db::Parametros c;
  c.puerto = servidor.port;
  c.base = "zulk";
  c.usuario = "postgres";
  c.clave = *app::recuperar_secreto(servidor.protected_password, p.home() / "data");
  return std::move(*db::Conexion::conectar(c));
}

}  // namespace zulk::pruebas
