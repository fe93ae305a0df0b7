// The months a package keeps: each given back as it was kept, and none kept past the cap.
#include "registro/meses_guardados.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zulk::registro {
namespace {

// A reply that deflates about as a month's does, with every byte value somewhere.
std::string respuesta(std::size_t largo, unsigned semilla) {
  std::string texto;
  for (std::size_t i = 0; texto.size() < largo; ++i)
    texto += "{\"glosa\":\"Venta ñ " + std::to_string((i * 7919 + semilla) % 100'003) + "\",\"debe\":\"12.50\"},";
  texto.resize(largo);
  for (int b = 0; b < 256 && b < static_cast<int>(largo); ++b) texto[static_cast<std::size_t>(b) * largo / 256] = static_cast<char>(b);
  return texto;
}

TEST(MesesGuardados, DevuelveCadaMesTalComoSeGuardo) {
  MesesGuardados meses;
  const std::string enero = respuesta(300'000, 1), vacio;
  meses.guardar(1, enero);
  meses.guardar(2, vacio);
  EXPECT_EQ(meses.leer(1), enero);
  EXPECT_EQ(meses.leer(2), vacio);
  EXPECT_EQ(meses.leer(3), std::nullopt);
  EXPECT_LT(meses.bytes(), enero.size() / 2);
}

TEST(MesesGuardados, NadaSeGuardaPasadoElTope) {
  const std::string enero = respuesta(200'000, 1), febrero = respuesta(200'000, 2), marzo = respuesta(2'000, 3);
  MesesGuardados medida;
  medida.guardar(1, enero);
  // Room for January and a little more: February no longer fits, but the small March does.
  MesesGuardados meses(medida.bytes() + 5'000);
  meses.guardar(1, enero);
  meses.guardar(2, febrero);
  meses.guardar(3, marzo);
  EXPECT_EQ(meses.leer(1), enero);
  EXPECT_EQ(meses.leer(2), std::nullopt);
  EXPECT_EQ(meses.leer(3), marzo);
  EXPECT_LE(meses.bytes(), medida.bytes() + 5'000);
}

}  // namespace
}  // namespace zulk::registro
