// The program's one base64: padded encoding, and a decoder that refuses every non-canonical text.
#include "comun/base64.hpp"

#include <string>

#include <gtest/gtest.h>

namespace zulk::comun {
namespace {

TEST(Base64, EstandarConRelleno) {
  struct {
    std::string bytes;
    const char* texto;
  } casos[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xfb\xff\x00\xfe", 4), "+/8A/g=="},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(a_base64(c.bytes), c.texto);
    EXPECT_EQ(de_base64(c.texto).value_or("<error>"), c.bytes);
  }
}

TEST(Base64, ElDecodificadorRechazaTextosNoCanonicos) {
  struct {
    const char* texto;
    const char* error;
  } casos[] = {
      {"Zg", "Base64 inválido: la longitud 2 no es múltiplo de 4."},
      {"Zg=", "Base64 inválido: la longitud 3 no es múltiplo de 4."},
      {"Zm9v\n", "Base64 inválido: carácter no permitido en la posición 5."},
      {"Zm-_", "Base64 inválido: carácter no permitido en la posición 3."},
      {"Zm9\xff", "Base64 inválido: carácter no permitido en la posición 4."},  // not '/' as a signed char
      {"Zg==Zg==", "Base64 inválido: carácter no permitido en la posición 5."},
      {"Z===", "Base64 inválido: relleno \"=\" de más."},
      {"Zh==", "Base64 inválido: el último carácter antes del relleno no es canónico."},
      {"Zm9=", "Base64 inválido: el último carácter antes del relleno no es canónico."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    auto r = de_base64(c.texto);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
}

}  // namespace
}  // namespace zulk::comun
