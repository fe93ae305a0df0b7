// The body reader: the same values as a whole-text JSON parse, whatever the pieces, and its
// refusals in Spanish.
#include <gtest/gtest.h>

#include "comandos/cuerpo.hpp"

namespace zulk::comandos {
namespace {

std::expected<Json, std::string> leer(std::string_view texto, std::size_t pieza, std::uint64_t cota = 1 << 30) {
  LectorArgumentos lector(cota);
  for (std::size_t i = 0; i < texto.size(); i += pieza)
    if (!lector.agregar(texto.substr(i, pieza))) break;
  return lector.terminar();
}

TEST(LectorArgumentos, LeeLoMismoQueElTextoEnteroEnCualquierTrozo) {
  const char* textos[] = {
      R"({"ruc":"20100070970","ejercicio":2024,"mes":3})",
      R"( {"a":[1,-2,3.5,-0,1e3,18446744073709551615,18446744073709551616,-9223372036854775808],"b":{"c":null}} )",
      R"({"texto":"l\u00ednea\n\t\"\\\/ \ud83d\ude00 ñ"})",
      R"({"a":1,"a":2})",
      R"([true,false,null,[],{},[[]],"",0])",
      R"("solo texto")",
      "  42  ",
      "{\"vacio\":{}}\r\n",
  };
  for (const char* t : textos) {
    const Json esperado = Json::parse(t);
    for (std::size_t pieza : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1000}}) {
      const auto leido = leer(t, pieza);
      ASSERT_TRUE(leido) << t << " / " << pieza << ": " << leido.error();
      EXPECT_EQ(*leido, esperado) << t << " / " << pieza;
    }
  }
}

TEST(LectorArgumentos, UnCuerpoEnBlancoEsUnObjetoVacio) {
  for (const char* t : {"", " ", "\r\n\t "}) EXPECT_EQ(leer(t, 1), Json::object()) << '"' << t << '"';
}

TEST(LectorArgumentos, RechazosEnCastellano) {
  const std::string hondo = std::string(127, '[') + std::string(127, ']');
  const struct {
    std::string texto;
    std::string mensaje;
  } casos[] = {
      {"{\"a\"}", "Los argumentos no son JSON válido (byte 5)."},
      {"{\"a\":1,}", "Los argumentos no son JSON válido (byte 8)."},
      {"[1,]", "Los argumentos no son JSON válido (byte 4)."},
      {"{\"a\":01}", "Los argumentos no son JSON válido (byte 8)."},
      {"{\"a\":1} x", "Los argumentos no son JSON válido (byte 9)."},
      {"{\"a\":tru}", "Los argumentos no son JSON válido (byte 9)."},
      {"{\"a\":[1}", "Los argumentos no son JSON válido (byte 8)."},
      {"{\"a\":\"x", "Los argumentos no son JSON válido (byte 8)."},
      {"{\"a\":\"\x01\"}", "Los argumentos no son JSON válido (byte 7)."},
      {"{\"a\":\"\\x\"}", "Los argumentos no son JSON válido (byte 8)."},
      {"{\"a\":\"\\ud800\"}", "Los argumentos no son JSON válido (byte 13)."},
      {"{\"a\":\"\\udc00\"}", "Los argumentos no son JSON válido (byte 12)."},
      {"{\"a\":\"\xFF\"}", "Los argumentos contienen texto que no es UTF-8 válido."},
      {"{\"a\":\"\xC0\xAF\"}", "Los argumentos contienen texto que no es UTF-8 válido."},
      {"{\"\xED\xA0\x80\":1}", "Los argumentos contienen texto que no es UTF-8 válido."},
      {"{\"a\":1e400}", "Los argumentos tienen un número fuera de rango (byte 11)."},
      {"[" + hondo + "]", "Los argumentos anidan más de 127 listas u objetos."},
  };
  for (const auto& c : casos) {
    for (std::size_t pieza : {std::size_t{1}, std::size_t{1000}}) {
      const auto leido = leer(c.texto, pieza);
      ASSERT_FALSE(leido) << c.texto;
      EXPECT_EQ(leido.error(), c.mensaje) << c.texto << " / " << pieza;
    }
  }
  EXPECT_TRUE(leer(hondo, 3)) << "127 levels are admitted";
}

// A long text is given room once for all that may still come, and keeps no spare room.
TEST(LectorArgumentos, UnTextoLargoCreceUnaVezYNoGuardaSobrante) {
  const std::string grande(5'000'000, 'z');
  const std::string cuerpo = "{\"a\":\"" + grande + "\",\"b\":\"" + grande + "\"}";
  const auto leido = leer(cuerpo, 65536, cuerpo.size());
  ASSERT_TRUE(leido);
  for (const char* clave : {"a", "b"}) {
    const auto& texto = (*leido)[clave].get_ref<const std::string&>();
    EXPECT_EQ(texto.size(), grande.size());
    EXPECT_LT(texto.capacity() - texto.size(), 65536u) << clave;
  }
}

}  // namespace
}  // namespace zulk::comandos
