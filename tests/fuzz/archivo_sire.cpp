// libFuzzer target for the SIRE file readers: arbitrary bytes read as a purchase and a sales
// TXT (a user's file and a SUNAT download), as a ZIP, as an upload (the bytes in base64, and
// the bytes themselves as the base64 text), and as a register name; the limits hold and every
// document read belongs to the company and month asked for.
// scripts/fuzz replay | scripts/fuzz run archivo_sire 600
// fuentes: src/sire/archivo.cpp src/sire/nombres.cpp src/comun/base64.cpp src/comun/utf8.cpp src/comun/windows1252.cpp src/comandos/lector.cpp src/comandos/registros.cpp src/comandos/avance.cpp src/plataforma/uuid.cpp
// bibliotecas: -lzip -lfmt -lsodium
#include <cstdint>
#include <string_view>

#include "comun/base64.hpp"
#include "sire/archivo.hpp"
#include "sire/nombres.hpp"

using namespace zulk::sire;

namespace {

void revisar(const Propuesta& p, Libro libro) {
  if (p.documentos.size() + p.observaciones.size() > maximo_filas) __builtin_trap();
  for (const auto& d : p.documentos) {
    const auto& campos = d[libro == Libro::RCE ? "camposRce" : "camposRvie"];
    if (campos[0] != "20100070970" || campos[2] != "202403") __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  const std::string_view t(reinterpret_cast<const char*>(datos), largo);
  for (const Libro libro : {Libro::RCE, Libro::RVIE})
    for (const std::string_view ticket : {"", "1"}) {
      Propuesta p;
      (void)leer_txt_propuesta(p, t, "20100070970", "202403", ticket, libro);
      revisar(p, libro);
    }
  Propuesta z;
  (void)leer_zip_propuesta(z, t, "20100070970", "202403", "", Libro::RCE);
  revisar(z, Libro::RCE);
  const Periodo periodo{"20100070970", 2024, 3};
  for (const std::string& subido : {zulk::comun::a_base64(t), std::string(t)})
    if (auto s = leer_propuesta_subida(periodo, Libro::RVIE, subido)) {
      if (s->documentos.empty() && s->rangos.empty()) __builtin_trap();
      revisar(*s, Libro::RVIE);
    }
  for (const bool constancia : {false, true}) {
    const Consulta c{"202403", Libro::RCE, "PEN", constancia ? std::optional<std::string>("x") : std::nullopt};
    (void)revisar_nombre_sire(c, "20100070970", t);
  }
  return 0;
}
