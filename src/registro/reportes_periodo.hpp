// The data of the "Reportes" section for one month, read from one snapshot of the books: the
// month statement, shared with the electronic books' cut, and the command `reportes_periodo`.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "comandos/despacho.hpp"
#include "db/conexion.hpp"

namespace zulk::registro {

// One object {comprobantes, referencias, balance, fuente} as JSON text, or the message. The
// month's journal is evaluated once; `referencias` is the electronic journal's references when
// asked for and the month has vouchers, else an empty list. Meant to run inside
// db::Transaccion::instantanea with whatever else the same report reads.
std::expected<std::string, std::string> datos_del_mes(db::Conexion& conexion, const std::string& ruc,
                                                      std::int32_t ejercicio, std::int32_t mes, bool referencias);

// Adds the member `clave` with the JSON text `valor` to the text of a JSON object that has
// members already.
void anadir_miembro(std::string& objeto, std::string_view clave, std::string_view valor);

void registrar_comandos_periodo(comandos::Tabla& tabla);

}  // namespace zulk::registro
