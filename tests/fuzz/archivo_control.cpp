// libFuzzer target for the check of archived SIRE files: arbitrary bytes as an uploaded register
// (named by the rule, as TXT and as ZIP), as downloaded parts (split in two), and as a
// constancia; whatever is accepted names this company and month, holds no proposal rows, and
// agrees with the movement indicator of its name.
// scripts/fuzz replay | scripts/fuzz run archivo_control 600
// fuentes: src/sire/definitivos.cpp src/sire/archivo.cpp src/sire/nombres.cpp src/comun/base64.cpp src/comun/utf8.cpp src/comun/windows1252.cpp src/comandos/lector.cpp src/comandos/registros.cpp src/comandos/avance.cpp src/plataforma/uuid.cpp
// bibliotecas: -lzip -lfmt -lsodium
#include <cstdint>
#include <string>
#include <string_view>

#include "comun/base64.hpp"
#include "sire/definitivos.hpp"

using namespace zulk;
using comandos::Libro;
using comandos::Parte;

namespace {

const std::string ruc = "20100070970";
const std::string prefijo = "LE" + ruc + "2024030008040002";

void revisar(const std::expected<std::optional<comandos::Propuesta>, std::string>& r, std::optional<bool> movimiento) {
  if (!r || !*r) return;
  const auto& p = **r;
  const bool filas = !p.documentos.empty() || !p.observaciones.empty();
  if (movimiento && *movimiento != filas) __builtin_trap();
  for (const auto& d : p.documentos) {
    const auto& campos = d["camposRce"];
    if (campos[0] != ruc || campos[2] != "202403" || d["car"] == "") __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  const std::string_view t(reinterpret_cast<const char*>(datos), largo);
  const std::string b64 = comun::a_base64(t);
  const comandos::Consulta registro{"202403", Libro::RCE, "PEN", std::nullopt};
  for (const bool movimiento : {false, true})
    for (const char* extension : {".TXT", ".zip"}) {
      const std::string nombre = prefijo + (movimiento ? "112" : "012") + extension;
      revisar(sire::leer_archivo_control(registro, ruc, {Parte{nombre, b64, ""}}, true), movimiento);
    }
  const std::size_t mitad = t.size() / 2;
  const std::vector<Parte> descargadas = {Parte{"LE0.zip", comun::a_base64(t.substr(0, mitad)), "1"},
                                          Parte{"LE1.txt", comun::a_base64(t.substr(mitad)), "1"}};
  revisar(sire::leer_archivo_control(registro, ruc, descargadas, false), std::nullopt);
  const std::string constancia = prefijo + "1120.pdf";
  const comandos::Consulta pdf{"202403", Libro::RCE, "PEN", constancia};
  if (auto r = sire::leer_archivo_control(pdf, ruc, {Parte{constancia, b64, ""}}, true); r && *r) __builtin_trap();
  return 0;
}
