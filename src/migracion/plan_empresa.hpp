// The chart of a registered company brought up to date from a copy: `plan_migracion` fills
// empty sheets with the copy's proposals, `destinos_unicos_migracion` adopts the single
// destinations an earlier migration left pending. Both preview first and write only what the
// preview's fingerprint still describes.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "comandos/despacho.hpp"
#include "db/conexion.hpp"
#include "migracion/escritura.hpp"

namespace zulk::migracion {

struct PlanEmpresa {
  Fichas hojas;                    // code → stored sheet, {} for none
  std::set<std::string> destinos;  // codes some destination rule uses as cargo or abono
};

// The company's row and every chart row stay locked until the caller's transaction ends.
// "RUC inválido." or "La empresa no existe en Zulk.".
Intento<PlanEmpresa> cargar_plan_empresa(db::Conexion& c, std::string_view ruc);

void registrar_plan_empresa(comandos::Tabla& tabla);

}  // namespace zulk::migracion
