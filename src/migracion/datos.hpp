// The company read from a MasterCont copy (CopiaMastercont) and, once converted, the
// migration data set (DatosMigracion): one structure, filled by the readers year by year and
// converted in place. Its JSON forms are in json_datos.hpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "migracion/hallazgos.hpp"

namespace zulk::migracion {

using Json = nlohmann::json;  // JSON values: objects keep their members in byte order

// A source line's raw texts, as read.
struct Detalle {
  std::string sol{}, dol{}, dh{}, estado{};
  bool operator==(const Detalle&) const = default;
};

// One voucher line. Exactly one of `debe` and `haber` (cents) is above zero.
struct Linea {
  std::string cuenta{};
  std::string anexo{};        // code of the third party, may be empty
  std::string referencia{};   // document reference, may be empty
  std::string centroCosto{};  // may be empty
  std::int64_t debe = 0;
  std::int64_t haber = 0;
  Detalle detalleMigrado{};
};

// A zero-amount source line, kept only as a reference in its header's `origen`.
struct Cero {
  std::string cuenta{}, centro{};
  Detalle detalle{};
};

// The source header of a voucher, each field's text as read.
struct Origen {
  std::string codigo{}, asiento{}, tarea{}, estado{}, enlace{}, tercero{}, tipo{};
  std::string serie{}, numero{}, fecha{}, vence{}, moneda{}, tc{}, glosa{};
  std::vector<Cero> ceros{};
};

struct Asiento {
  std::set<std::string> incidencias{};  // problems that make it a pending case
  std::int32_t ejercicio = 0;
  std::uint32_t mes = 0;
  std::chrono::year_month_day fecha{};
  std::string subdiario{};  // journal code
  std::uint64_t numero = 0;
  std::string glosa{};
  std::string referenciaMigracion{};
  std::vector<Origen> origen{};  // one header, or the headers of a consolidated opening voucher
  bool consolidado = false;    // `origen` is written as an array
  std::vector<Linea> lineas{};
};

struct Tercero {
  std::string nombre{}, direccion{};
  std::string documento{};  // "RUC", "DNI" or "Otro"
  std::string persona{};    // "Natural" or "Jurídica"
  std::string tipo{};       // "Otro", "Cliente" or "Proveedor"
};

// A CBANCOS record.
struct Banco {
  std::string detalle{}, moneda{}, cuenta{};
  bool ccte = false, des = false;
  bool operator==(const Banco&) const = default;
};

// The source facts of one account code, from its most recent CPLAN record.
struct FichaOrigen {
  std::string tipo{}, hoja{}, inventario{};
  std::optional<Banco> banco{};
  bool baja = false;
  std::int32_t ejercicio = 0;
  bool varia = false;  // the record differed between years
};

// A destination pair (cargo, abono); sets of them ordered by cargo, then abono.
using Par = std::pair<std::string, std::string>;
using Pares = std::set<Par>;
using ParesPorClave = std::map<std::string, Pares>;

// One line of a financial-statement layout.
struct Rubro {
  std::string titulo{};
  std::set<std::string> prefijos{};
  std::string grupo{};
};

// A year's financial reference: the source's layouts and the year's movements by account.
struct Referencia {
  std::int32_t ejercicio = 0;
  std::map<std::string, std::vector<Rubro>> formatos{};  // "balance", "funcion", "naturaleza"
  std::map<std::uint32_t, std::map<std::string, std::pair<std::int64_t, std::int64_t>>> meses{};  // cents
  std::map<std::string, std::string> nombres{};
  std::map<std::string, std::string> hojas{};
  std::map<std::uint32_t, std::uint64_t> pendientes{};
  std::vector<std::string> avisos{};
};

// The entry templates of the copy: kept ones as template objects, and why others were left out.
struct PlantillasMigracion {
  std::vector<Json> filas{};
  std::vector<std::string> omitidas{};
};

struct DatosMigracion {
  // The company and the years asked for.
  std::string ruc{};
  std::vector<std::int32_t> ejercicios{};

  // Members of the data set, in the order of its JSON form.
  std::map<std::int32_t, Referencia> referencias{};
  std::map<std::string, Json> configuraciones{};  // proposed account sheets
  PlantillasMigracion plantillas{};
  std::vector<Asiento> pendientes{};
  std::string nombre{}, direccion{};
  std::map<std::string, std::string> cuentas{};   // code → name
  std::map<std::string, Tercero> terceros{};
  std::map<std::string, std::string> diarios{};   // journal code → label
  std::vector<Asiento> asientos{};
  Hallazgos avisos{}, bloqueos{};

  // Gathered for the chart classification.
  std::map<std::string, FichaOrigen> fichas{};
  ParesPorClave reglas_naturaleza{}, destinos_declarados{}, destinos_declarados_ultimo{};
};

// The same structure before the conversion.
using CopiaMastercont = DatosMigracion;

// Code of a third party → the roles ("Cliente", "Proveedor") its vouchers gave it.
using Roles = std::map<std::string, std::set<std::string>>;

}  // namespace zulk::migracion
