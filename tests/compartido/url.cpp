// The percent-encoding of query and form values sent to SUNAT and the RUC services, and the
// decoding of the paths the page calls.
#include <string>

#include <gtest/gtest.h>

#include "comun/http.hpp"

namespace zulk::comun {
namespace {

TEST(Url, SoloLoNoReservadoQuedaTalCual) {
  const struct {
    std::string valor, codificado;
  } casos[] = {
      {"", ""},
      {"20100000001", "20100000001"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b&c=d+e", "a%20b%26c%3Dd%2Be"},
      {"ñ/?#", "%C3%B1%2F%3F%23"},
      {std::string("\0\xff", 2), "%00%FF"},
  };
  for (const auto& c : casos) EXPECT_EQ(codificar_url(c.valor), c.codificado) << c.valor;
  EXPECT_EQ(codificar_pares({{"perPeriodo", "202403"}, {"cod lib", "140000&x"}}), "perPeriodo=202403&cod%20lib=140000%26x");
}

TEST(Url, CadaEscapeSeDecodificaUnaVezYLosRotosQuedanComoVinieron) {
  const struct {
    std::string ruta, decodificada;
  } casos[] = {
      {"", ""},
      {"eco", "eco"},
      {"e%63o", "eco"},
      {"e%2563o", "e%63o"},
      {"%C3%B1", "ñ"},
      {"%c3%b1", "ñ"},
      {"a+b", "a+b"},
      {"a%41", "aA"},
      {"%00x", std::string("\0x", 2)},
      {"a%2", "a%2"},
      {"a%zz", "a%zz"},
      {"a%4g", "a%4g"},
      {"%", "%"},
      {"%%41", "%A"},
  };
  for (const auto& c : casos) EXPECT_EQ(decodificar_porcentajes(c.ruta), c.decodificada) << c.ruta;
  // A view into a longer text stops at its own end.
  EXPECT_EQ(decodificar_porcentajes(std::string_view("e%63o%41").substr(0, 7)), "eco%4");
}

}  // namespace
}  // namespace zulk::comun
