// What a backup reads from the database: the schema check, the summary, column lists, COPY
// statements and next ids, all on the snapshot's one connection.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "db/conexion.hpp"
#include "respaldos/contenido.hpp"

namespace zulk::respaldos {

// The public tables of this database, by name.
Intento<std::set<std::string>> tablas_publicas_existentes(db::Conexion& c);

// The public tables there are; any outside the list and its three companions refuses the
// backup. Tables of other schemas (the installation record, derived tables) are not looked at.
Intento<std::set<std::string>> comprobar_esquema_respaldo(db::Conexion& c);

// The summary of the server (no RUC) or of one company, as the transaction sees it.
Intento<Resumen> resumen_respaldo(db::Conexion& c, const std::optional<std::string>& ruc);

// A table's columns by name in byte order, dropped and generated ones left out: each raw
// name and its quoted form.
struct Columna {
  std::string nombre;
  std::string sql;
};
Intento<std::vector<Columna>> columnas_de(db::Conexion& c, std::string_view tabla);
// The comma-joined quoted columns, as table headings carry them.
std::string lista_columnas(const std::vector<Columna>& columnas);
Intento<std::string> columnas_respaldo(db::Conexion& c, std::string_view tabla);

// The COPY ... TO STDOUT of a table in a server backup.
std::string consulta_copia_servidor(std::string_view tabla, std::string_view columnas);
// The same in a company backup of `ruc`: its schema tables whole, its public rows filtered,
// each author column exported with the author's identity beside it.
Intento<std::string> consulta_copia_empresa(std::string_view tabla, const std::vector<Columna>& columnas,
                                            std::string_view ruc);

// The next id of each listed table with a sequence; public ones only in a server backup.
Intento<std::map<std::string, std::int64_t>> siguientes_respaldo(db::Conexion& c,
                                                                 const std::vector<std::string>& tablas,
                                                                 const std::set<std::string>& existentes,
                                                                 bool individual);

}  // namespace zulk::respaldos
