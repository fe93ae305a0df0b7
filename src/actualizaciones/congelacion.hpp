// The office frozen for an update: one transaction on the superuser's pool that keeps new
// logins out, stops every write, checks that nobody else works, writes the verified backup
// and the marker that names it. The transaction stays open for the program's last moments.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "comandos/avance.hpp"
#include "db/pool.hpp"
#include "plataforma/uuid.hpp"
#include "respaldos/error.hpp"

namespace zulk::actualizaciones {

struct PedidoCongelacion {
  std::filesystem::path datos;  // the application data folder
  std::string usuario_id;
  std::string responsable;      // the administrator's full name
  std::string version_nueva;
  std::optional<plataforma::Uuid> presencia;
  const comandos::Canal* avance = nullptr;
};

// The loan whose open transaction holds the locks; the backup and the marker are written.
// On failure the transaction is rolled back and the loan returned.
respaldos::Intento<std::shared_ptr<db::Prestamo>> congelar_oficina(db::Pool& pool, const PedidoCongelacion& pedido);

}  // namespace zulk::actualizaciones
