// Protected secrets: the base64 form, recovery under the right key only, UTF-8 both ways.
#include "app/secretos.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "comun/base64.hpp"
#include "comun/carpeta_temporal.hpp"
#include "plataforma/proteccion.hpp"

namespace zulk::app {
namespace {

namespace fs = std::filesystem;

using pruebas::CarpetaTemporal;

// Seals texts under a key folder, recovers them, and pins the exact message of each failure. The
// tests work in temporary folders, so a second folder plays the part of another account; one test
// omits the folder and steers the default through ZULK_HOME. The helper requires a nonempty length
// divisible by four, at most two closing equals signs, and only base64 characters before them.
bool es_base64_con_relleno(const std::string& s) {
  if (s.empty() || s.size() % 4 != 0) return false;
  // For a text made only of equals signs this is npos, and the unsigned subtraction below wraps
  // round to the full size: four signs give 4, over the limit of 2, so the loop never runs with
  // npos.
  const auto fin = s.find_last_not_of('=');
  if (s.size() - fin - 1 > 2) return false;
  for (std::size_t i = 0; i <= fin; ++i)
    if (!std::isalnum(static_cast<unsigned char>(s[i])) && s[i] != '+' && s[i] != '/') return false;
  return true;
}

TEST(Secretos, IdaYVuelta) {
  CarpetaTemporal t;
  // The explicit length of 9 keeps the part after the NUL; built from the bare literal, the string
  // would end at "nul".
  const std::string textos[] = {"", "postgres", "ñandú 🦙", "comillas \" y \\ barras", std::string("nul\0medio", 9)};
  for (const auto& texto : textos) {
    auto protegido = proteger_secreto(texto, t.ruta);
    ASSERT_TRUE(protegido) << protegido.error();
    EXPECT_TRUE(es_base64_con_relleno(*protegido)) << *protegido;
    auto recuperado = recuperar_secreto(*protegido, t.ruta);
    ASSERT_TRUE(recuperado) << recuperado.error();
    EXPECT_EQ(*recuperado, texto);
  }
}

TEST(Secretos, SinCarpetaUsaLaClaveLocalDelUsuario) {
  CarpetaTemporal t;
  ::setenv("ZULK_HOME", t.ruta.c_str(), 1);
  // Both calls finish before the first assertion, because a failed ASSERT leaves the test at once
  // and ZULK_HOME would stay set for later tests.
  auto protegido = proteger_secreto("clave");
  auto recuperado = protegido ? recuperar_secreto(*protegido) : std::expected<std::string, std::string>();
  ::unsetenv("ZULK_HOME");
  ASSERT_TRUE(protegido) << protegido.error();
  ASSERT_TRUE(recuperado) << recuperado.error();
  EXPECT_EQ(*recuperado, "clave");
  EXPECT_TRUE(fs::exists(t.ruta / "data" / plataforma::archivo_clave));
  // Naming the folder explicitly recovers the same secret, so the default key folder is "data"
  // under ZULK_HOME.
  EXPECT_TRUE(recuperar_secreto(*protegido, t.ruta / "data"));
}

TEST(Secretos, OtraCuentaNoLoRecupera) {
  CarpetaTemporal a, b;
  auto protegido = proteger_secreto("clave", a.ruta);
  ASSERT_TRUE(protegido);
  auto r = recuperar_secreto(*protegido, b.ruta);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "El dato fue protegido en otra cuenta de usuario o en otro equipo.");
}

TEST(Secretos, Base64InvalidoFallaAntesDeDesproteger) {
  CarpetaTemporal t;
  auto protegido = proteger_secreto("claves", t.ruta);
  ASSERT_TRUE(protegido);
  const std::string& p = *protegido;
  const std::string sin_relleno = p.substr(0, p.find('='));
  ASSERT_NE(sin_relleno, p) << "the fixture needs a form with padding";
  struct Caso {
    std::string texto;
    std::string error;
  };
  // Positions count from 1: the "!" at index 4 is reported as 5. In "QR==" the R is 010001, whose
  // last four bits encode nothing and must be zero; in "QUF=" the F is 000101, with two such bits.
  const Caso casos[] = {
      {sin_relleno, "Base64 inválido: la longitud " + std::to_string(sin_relleno.size()) + " no es múltiplo de 4."},
      {"QUJD!A==", "Base64 inválido: carácter no permitido en la posición 5."},
      {"QUJD QQ==", "Base64 inválido: carácter no permitido en la posición 5."},
      {"QQ=A", "Base64 inválido: carácter no permitido en la posición 4."},
      {"QUJD-_==", "Base64 inválido: carácter no permitido en la posición 5."},
      {"Q===", "Base64 inválido: relleno \"=\" de más."},
      {"QR==", "Base64 inválido: el último carácter antes del relleno no es canónico."},
      {"QUF=", "Base64 inválido: el último carácter antes del relleno no es canónico."},
  };
  // A key folder that would be created if unsealing were reached.
  const auto sin_clave = t.ruta / "nunca";
  for (const auto& caso : casos) {
    auto r = recuperar_secreto(caso.texto, sin_clave);
    ASSERT_FALSE(r) << caso.texto;
    EXPECT_EQ(r.error(), caso.error) << caso.texto;
  }
  EXPECT_FALSE(fs::exists(sin_clave));
}

TEST(Secretos, UnResultadoQueNoEsUtf8Falla) {
  CarpetaTemporal t;
  const unsigned char crudo[] = {'a', 0xff, 0xfe};
  // Sealed through the platform layer directly, since proteger_secreto refuses bytes that are not
  // UTF-8.
  auto sellado = plataforma::cifrado_windows(crudo, plataforma::Direccion::proteger, t.ruta);
  ASSERT_TRUE(sellado);
  const std::string b64 = comun::a_base64({reinterpret_cast<const char*>(sellado->data()), sellado->size()});
  auto r = recuperar_secreto(b64, t.ruta);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "El secreto recuperado no es UTF-8 válido.");
}

TEST(Secretos, NoProtegeTextoQueNoEsUtf8) {
  CarpetaTemporal t;
  // The byte c3 opens a two-byte sequence, and "(" cannot continue it.
  auto r = proteger_secreto("\xc3(", t.ruta);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "El texto a proteger no es UTF-8 válido.");
}

}  // namespace
}  // namespace zulk::app
