// The schema runner: every schema script, in order, in one transaction at every start.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "db/conexion.hpp"
#include "db/error.hpp"
#include "db/pool.hpp"

namespace zulk::db {

// Stands in script 4 where the company template's text goes.
inline constexpr std::string_view marca_plantilla = "__EMPRESA_TEMPLATE__";

inline constexpr int numero_plantilla = 5;
inline constexpr int numero_empresas = 4;
inline constexpr int numero_cierre = 0;

// One script of sql/.
struct Guion {
  int numero = 0;  // its place in the order; numero_cierre for the closing script
  std::string archivo;
  std::string texto;
};

// The scripts ready to run: 1 to 38 in order (4 with the template put in, the template
// itself left out), then the closing script.
struct Guiones {
  std::vector<Guion> ordenados;
  Guion cierre;
};

// The scripts of the program's order, as the program carries them; a place whose script
// no subsystem has written yet is not in the order.
std::vector<Guion> guiones_del_programa();

// The company template's text: the tables a company schema starts with, unqualified.
std::string plantilla_empresa();

// The names of every script file the program carries (all of sql/).
std::vector<std::string> archivos_incrustados();

// The scripts of the program's order assembled to run. Fails when a script is missing
// from the program or the template holds the quote tag "$plantilla$".
std::expected<Guiones, std::string> preparar_guiones(const std::vector<Guion>& guiones);

// Runs the scripts in one transaction on `conexion`, records the program version and the
// protocol, and commits; the first failure rolls everything back.
std::expected<void, ErrorBd> instalar_esquema(Conexion& conexion, const Guiones& guiones);

// The program's own scripts on a connection of the server pool (postgres on `zulk`).
std::expected<void, ErrorBd> instalar_esquema(Pool& pool_servidor);

}  // namespace zulk::db
