// The analysis of a MasterCont company: the copy read year by year, converted into the
// migration data set with its pending vouchers, numbers, month sums and fingerprint, and the
// checked preview the page shows before anything is written.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "comandos/avance.hpp"
#include "comandos/registros.hpp"
#include "migracion/clasificacion.hpp"
#include "migracion/datos.hpp"
#include "migracion/error.hpp"
#include "migracion/plantillas.hpp"

namespace zulk::migracion {

// The tables counted for one request, over all its years: 384 MiB.
inline constexpr std::uint64_t limite_seleccion = 402'653'184;

// One month of the accepted vouchers; sums in cents.
struct Mes {
  std::uint64_t asientos = 0;
  std::uint64_t partidas = 0;
  std::int64_t debe = 0;
  std::int64_t haber = 0;
};

struct VistaPreviaMigracion {
  std::vector<std::string> formatos;
  ResumenPlan plan;
  ResumenPlantillas plantillas;
  std::uint64_t pendientes = 0;
  Hallazgos observaciones;  // the pending vouchers by month "YYYY-MM"
  std::string huella;
  std::string nombre;
  std::uint64_t cuentas = 0;
  std::uint64_t terceros = 0;
  std::uint64_t asientos = 0;
  std::uint64_t partidas = 0;
  std::map<std::string, Mes> meses;
  std::map<std::string, std::string> diarios;
  Hallazgos avisos, bloqueos;
};

// The preview's compact JSON, members in the order above.
std::string texto_vista_previa(const VistaPreviaMigracion& vista);

// The request's company and years from the copy, with the company's entry templates.
Intento<CopiaMastercont> leer_origen_mastercont(const comandos::Pedido& pedido);

// Turns the company read into the data set in place and gives its preview. The fingerprint
// is taken with the findings inside; they are then moved into the preview.
std::expected<VistaPreviaMigracion, std::string> convertir_migracion(const comandos::Pedido& pedido,
                                                                     DatosMigracion& datos);

struct Analisis {
  DatosMigracion datos;
  VistaPreviaMigracion vista;
};

// Request check, read and conversion, with the two progress stages when a channel is given.
// A failure is the user's sentence; "No se pudo analizar el origen." when the work itself
// broke off.
std::expected<Analisis, std::string> analizar_copia(const comandos::Pedido& pedido,
                                                    const std::optional<comandos::Canal>& avance);

// The data set of the request read again, without progress, with its warnings and blocking
// findings kept in it.
std::expected<DatosMigracion, std::string> releer_copia(const comandos::Pedido& pedido);

}  // namespace zulk::migracion
