// The backup writer: one snapshot of the database into a temporary file of the destination
// folder, read back whole, and published under its final name only when its digest matches.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "comandos/avance.hpp"
#include "db/conexion.hpp"
#include "db/pool.hpp"
#include "respaldos/error.hpp"

namespace zulk::respaldos {

struct PedidoRespaldo {
  std::filesystem::path carpeta;
  std::string origen;           // "manual", "auto", "previo", "actualizacion-<de>-a-<a>"
  std::string_view clave;
  std::optional<std::string> ruc;  // none: the whole server
  // The backup before an update only: the stored version replaces the program's in the
  // summary, and the channel hears when the re-read starts.
  std::optional<std::string> version;
  const comandos::Canal* avance = nullptr;
};

// "zulk-<name part>-<%Y%m%d-%H%M%S>-<32 hex>.zulk".
std::string nombre_respaldo(std::string_view origen, const std::optional<std::string>& ruc,
                            std::chrono::system_clock::time_point hora, const std::string& uuid_hex);

// Runs on the caller's open snapshot transaction; the published path.
Intento<std::filesystem::path> escribir_respaldo(db::Conexion& conexion, const PedidoRespaldo& pedido);

// The same in a REPEATABLE READ, READ ONLY transaction of its own on a connection of `pool`.
Intento<std::filesystem::path> instantanea_respaldo(db::Pool& pool, const PedidoRespaldo& pedido);

// Begins the snapshot a backup reads: one consistent view that writes nothing.
Intento<void> comenzar_instantanea(db::Conexion& conexion);

}  // namespace zulk::respaldos
