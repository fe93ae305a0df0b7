// libFuzzer target for the relay's openers and plaintext readers: arbitrary bytes opened as a
// sealed request and reply, and read as plaintexts; sealing then opening must give exactly
// what the plain readers give.
// scripts/fuzz replay | scripts/fuzz run relevo 600
// fuentes: src/sire/caja.cpp src/sire/mensajes.cpp
// bibliotecas: -lsodium
#include <cstdint>
#include <string_view>

#include "sire/caja.hpp"
#include "sire/mensajes.hpp"

using namespace zulk::sire;

namespace {

struct Fija {
  CajaSire caja;
  Fija() {
    Secreto propia;
    propia.datos()[0] = 7;
    ParClaves otro;
    nuevo_par(otro);
    (void)caja_sire(caja, otro.publica, propia);
  }
};

const CajaSire& caja() {
  static const Fija f;
  return f.caja;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  const std::string_view t(reinterpret_cast<const char*>(datos), largo);
  (void)abrir_pedido(caja(), t);
  (void)abrir_respuesta(caja(), t);
  const auto pedido = leer_pedido(t);
  const auto respuesta = leer_respuesta(t);
  const std::string sellado = sellar(caja(), t);
  const auto pedido_abierto = abrir_pedido(caja(), sellado);
  const auto respuesta_abierta = abrir_respuesta(caja(), sellado);
  if (pedido.has_value() != pedido_abierto.has_value()) __builtin_trap();
  if (pedido && (pedido->ruc != pedido_abierto->ruc || pedido->accion != pedido_abierto->accion ||
                 pedido->carga != pedido_abierto->carga))
    __builtin_trap();
  if (respuesta && *respuesta != respuesta_abierta) __builtin_trap();
  if (!respuesta && respuesta_abierta != Respuesta(std::unexpected(std::string(mensaje_no_verificado)))) __builtin_trap();
  // What the server writes reads back as it was.
  if (respuesta) {
    const auto otra = abrir_respuesta(caja(), sellar_respuesta(caja(), *respuesta));
    if (otra != *respuesta) __builtin_trap();
  }
  return 0;
}
