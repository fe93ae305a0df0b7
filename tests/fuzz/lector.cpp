// libFuzzer target for the JSON text reader of records (files, queue replies, web replies):
// arbitrary bytes read as each record kind; the text and value readers must agree.
// scripts/fuzz replay | scripts/fuzz run lector 600
// fuentes: src/comandos/lector.cpp src/comandos/registros.cpp src/comandos/avance.cpp src/plataforma/uuid.cpp src/comun/utf8.cpp
// bibliotecas: -lfmt -lsodium
#include <cstdint>
#include <string_view>

#include "comandos/registros.hpp"

using namespace zulk::comandos;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  const std::string_view t(reinterpret_cast<const char*>(datos), largo);
  (void)leer_texto<Periodo>(t);
  (void)leer_texto<DatosUsuario>(t);
  (void)leer_texto<Modalidad>(t);
  (void)leer_texto<Alcance>(t);
  (void)leer_texto<RespuestaCola>(t);
  (void)leer_texto<Propuesta>(t);
  (void)leer_texto<PedidoPropuesta>(t);
  const auto j = Json::parse(t, nullptr, false);
  if (!j.is_discarded()) {
    (void)leer_json<Pedido>(j);
    (void)leer_json<Modalidad>(j);
    (void)leer_json<Periodo>(j);
    (void)leer_json<Alcance>(j);
    (void)leer_json<DatosUsuario>(j);
    // Both readers agree on any JSON without repeated keys.
    const auto k = leer_texto<Json>(t);
    if (k && *k != j) __builtin_trap();
  }
  return 0;
}
