// A month's SIRE proposal obtained from one of its three sources (SUNAT with credentials typed
// on this computer, a file, or SUNAT through the office server), previewed against the
// tax-document intake and kept in this program's preview slot; and the import of the rows the
// user chose from that preview.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/estado.hpp"
#include "comandos/registros.hpp"
#include "db/pool.hpp"
#include "sire/tiempos.hpp"

namespace zulk::sire {

// The direct download with typed credentials stops at this limit, SUNAT's requests included.
inline constexpr std::chrono::milliseconds limite_directo{150'000};

struct ConsultaPropuesta {
  comandos::Periodo periodo;
  std::optional<comandos::Credenciales> credenciales;  // wiped once used
  comandos::Libro libro = comandos::Libro::RCE;
  bool por_fechas = false;
  std::optional<std::string> contenido;  // a proposal file in base64
};

// The reply {id, documentos (without their row fields), motivos, observaciones}. The preview
// slot changes only when everything else succeeded; a proposal by dates is never stored.
std::expected<std::string, std::string> consultar_sire(app::AppState& estado, db::Pool& pool,
                                                       ConsultaPropuesta consulta,
                                                       std::chrono::milliseconds limite = limite_directo,
                                                       const TiemposRelevo& tiempos = {});

// How many of the chosen documents the intake took in. The slot stays locked through the
// import and is emptied only once the intake has answered.
std::expected<std::size_t, std::string> confirmar_sire(app::AppState& estado, const comandos::Periodo& periodo,
                                                       const plataforma::Uuid& id,
                                                       const std::vector<std::uint64_t>& indices);

}  // namespace zulk::sire
