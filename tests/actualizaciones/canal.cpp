// The channel's readers and checks: what verifies, and each way a publication is refused.
#include <gtest/gtest.h>

#include <string>

#include "actualizaciones/canal.hpp"
#include <nlohmann/json.hpp>

#include "fakes/actualizaciones.hpp"

namespace zulk::pruebas {
namespace {

using actualizaciones::mensaje_verificacion;
using actualizaciones::verificar_publicacion;

// A well-formed digest of 64 hex digits. The parentheses matter: with braces this would be a
// string of two characters.
const std::string sha(64, 'a');

// Each test gets a signer of its own, and `verifica` checks with that signer's key, so a false
// result comes from the body and not from a mismatched key.
class Canal : public ::testing::Test {
 protected:
  Firmante firmante;
  std::string firmada(const std::string& datos) { return firmante.sobre(datos); }
  bool verifica(const std::string& cuerpo) { return verificar_publicacion(cuerpo, firmante.clave()).has_value(); }
};

// The key is passed with blanks and a line break around it, which must not matter. Writing the
// publication back must give the fields in this exact order, with the line break in the notes
// escaped again.
TEST_F(Canal, UnaPublicacionFirmadaSeLeeTalCual) {
  const std::string datos = publicacion("0.2.10", "Mejoras\nvarias", 5000, sha);
  auto p = verificar_publicacion(firmada(datos), "  " + firmante.clave() + "\n");
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(*p, (actualizaciones::Publicacion{"zulk-windows-x64-beta-v1", "0.2.10", "Mejoras\nvarias", 5000, sha}));
  EXPECT_EQ(actualizaciones::escribir_publicacion(*p),
            R"({"destino":"zulk-windows-x64-beta-v1","version":"0.2.10","notas":"Mejoras\nvarias","bytes":5000,)"
            R"("sha256":")" + sha + R"("})");
}

// The signature covers the unescaped value: an accent written as \u00f3 inside `datos`.
TEST_F(Canal, LaFirmaCubreElValorSinEscapes) {
  const std::string datos = publicacion("0.2.4", "Versión nueva", 10, sha);
  // Once unescaped, the inner text must equal `datos` byte for byte, field order included, because
  // the signature is made over `datos`. A change in the layout that `publicacion` writes has to be
  // repeated here.
  const std::string cuerpo = R"({"datos":")" + std::string(R"({\"destino\":\"zulk-windows-x64-beta-v1\",\"version\":\"0.2.4\",)") +
                             R"(\"notas\":\"Versi\u00f3n nueva\",\"bytes\":10,\"sha256\":\")" + sha + R"(\"}","firma":")" +
                             firmante.firma(datos) + "\"}";
  auto p = verificar_publicacion(cuerpo, firmante.clave());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->notas, "Versión nueva");
}

// The envelope may be an object with its two keys in either order, or an array holding data and
// signature in that order. Extra, missing or repeated members are refused, and only blanks may
// follow.
TEST_F(Canal, ElSobreSeLeeEstricto) {
  const std::string datos = publicacion("0.2.4", "Notas", 10, sha);
  const std::string firma = firmante.firma(datos);
  const nlohmann::json d = datos;
  // The dump is a complete JSON string, quotes and escapes included, ready to be pasted into each
  // body.
  const std::string ds = d.dump();
  struct Caso {
    const char* nombre;
    std::string cuerpo;
    bool bien;
  };
  const std::string f = "\"" + firma + "\"";
  // In the reformatted case one space is put before the signed text, so the old signature no
  // longer fits. In the non-canonical one the character before \"==\" becomes 'B', value 1, which
  // sets a bit that the padding leaves unused; a lenient base64 decoder would ignore it. Cutting
  // at 86 characters drops the two padding signs.
  const Caso casos[] = {
      {"objeto", R"({"datos":)" + ds + R"(,"firma":)" + f + "}", true},
      {"arreglo", "[" + ds + "," + f + "]", true},
      {"orden inverso", R"({"firma":)" + f + R"(,"datos":)" + ds + "}", true},
      {"blancos al final", R"({"datos":)" + ds + R"(,"firma":)" + f + "} \t\r\n", true},
      {"clave de más", R"({"datos":)" + ds + R"(,"firma":)" + f + R"(,"x":1})", false},
      {"clave repetida", R"({"datos":)" + ds + R"(,"datos":)" + ds + R"(,"firma":)" + f + "}", false},
      {"falta la firma", R"({"datos":)" + ds + "}", false},
      {"texto al final", R"({"datos":)" + ds + R"(,"firma":)" + f + "}x", false},
      {"dos objetos", R"({"datos":)" + ds + R"(,"firma":)" + f + "}{}", false},
      {"arreglo corto", "[" + ds + "]", false},
      {"arreglo largo", "[" + ds + "," + f + ",1]", false},
      {"firma no texto", R"({"datos":)" + ds + R"(,"firma":1})", false},
      {"datos reformateados", R"({"datos":)" + nlohmann::json(" " + datos).dump() + R"(,"firma":)" + f + "}", false},
      {"firma no canónica", R"({"datos":)" + ds + R"(,"firma":")" + firma.substr(0, 85) + "B==\"}", false},
      {"firma sin relleno", R"({"datos":)" + ds + R"(,"firma":")" + firma.substr(0, 86) + "\"}", false},
      {"no es JSON", "hola", false},
  };
  for (const auto& c : casos) EXPECT_EQ(verifica(c.cuerpo), c.bien) << c.nombre;
}

// Every text here is properly signed, so a refusal comes from reading the publication itself and
// not from the signature.
TEST_F(Canal, LaPublicacionSeLeeEstricta) {
  // The last two fields without the closing brace, so that a case can still add a key or a tail
  // after them.
  const std::string cola = R"("bytes":10,"sha256":")" + sha + "\"";
  struct Caso {
    const char* nombre;
    std::string datos;
    bool bien;
  };
  const Caso casos[] = {
      {"arreglo", R"(["zulk-windows-x64-beta-v1","0.2.4","Notas",10,")" + sha + "\"]", true},
      {"clave de más", R"({"destino":"zulk-windows-x64-beta-v1","version":"0.2.4","notas":"N",)" + cola + R"(,"x":0})", false},
      {"sin notas", R"({"destino":"zulk-windows-x64-beta-v1","version":"0.2.4",)" + cola + "}", false},
      {"notas repetidas", R"({"destino":"zulk-windows-x64-beta-v1","version":"0.2.4","notas":"N","notas":"N",)" + cola + "}",
       false},
      {"texto al final", R"({"destino":"zulk-windows-x64-beta-v1","version":"0.2.4","notas":"N",)" + cola + "},", false},
      {"bytes como texto", R"({"destino":"zulk-windows-x64-beta-v1","version":"0.2.4","notas":"N","bytes":"10","sha256":")" +
                               sha + "\"}",
       false},
  };
  for (const auto& c : casos) EXPECT_EQ(verifica(firmada(c.datos)), c.bien) << c.nombre;
}

// The limit is 128 levels, counted alike for arrays and objects.
TEST(JsonEstricto, ProfundidadClavesYCola) {
  const auto anidado = [](int niveles) { return std::string(niveles, '[') + std::string(niveles, ']'); };
  // The innermost `{}` counts as a level: for 3 the loop adds two openings, giving
  // {\"a\":{\"a\":{}}}.
  const auto objetos = [](int niveles) {
    std::string t;
    for (int i = 1; i < niveles; ++i) t += R"({"a":)";
    return t + "{}" + std::string(niveles - 1, '}');
  };
  struct Caso {
    const char* nombre;
    std::string texto;
    bool bien;
  };
  // Repeated keys are judged within each object, at any depth tried here: two siblings may both
  // have \"b\", while one object may not have it twice. The byte 0xff cannot occur in UTF-8.
  const Caso casos[] = {
      {"128 arreglos", anidado(128), true},
      {"129 arreglos", anidado(129), false},
      {"128 objetos", objetos(128), true},
      {"129 objetos", objetos(129), false},
      {"clave repetida anidada", R"({"a":{"b":1,"b":2}})", false},
      {"la misma clave en objetos hermanos", R"([{"b":1},{"b":2}])", true},
      {"cola de blancos", "{} \t\r\n", true},
      {"cola de texto", "{} x", false},
      {"UTF-8 inválido", "\"\xff\"", false},
  };
  for (const auto& c : casos) EXPECT_EQ(actualizaciones::json_estricto(c.texto), c.bien) << c.nombre;
}

// Both ends of each range are tried: notes up to 2048 bytes, a size from 1 to 209,715,200 (200 ×
// 1024 × 1024), a digest of exactly 64 hex digits in either case. The destination is compared with
// case, so a capital V is refused.
TEST_F(Canal, ReglasDeLaPublicacion) {
  struct Caso {
    const char* nombre;
    std::string version, notas;
    std::uint64_t bytes;
    std::string sha256, destino;
    bool bien;
  };
  const std::string destino = "zulk-windows-x64-beta-v1";
  // The notes are measured before any trimming: one letter and 2048 spaces make 2049 bytes and
  // fail, although the trimmed text would be a single letter. Notes made only of blanks fail too.
  const Caso casos[] = {
      {"válida", "1.2.3", "N", 1, sha, destino, true},
      {"pre-release", "1.2.3-beta.1", "N", 1, sha, destino, false},
      {"build", "1.2.3+7", "N", 1, sha, destino, false},
      {"con v", "v1.2.3", "N", 1, sha, destino, false},
      {"cero a la izquierda", "01.2.3", "N", 1, sha, destino, false},
      {"notas de 2048 bytes", "1.2.3", std::string(2048, 'n'), 1, sha, destino, true},
      {"notas de 2049 bytes", "1.2.3", std::string(2049, 'n'), 1, sha, destino, false},
      {"notas con espacios de más", "1.2.3", "n" + std::string(2048, ' '), 1, sha, destino, false},
      {"notas de espacios", "1.2.3", "  \n\t ", 1, sha, destino, false},
      {"bytes 0", "1.2.3", "N", 0, sha, destino, false},
      {"bytes 200 MiB", "1.2.3", "N", 209'715'200, sha, destino, true},
      {"bytes 200 MiB y uno", "1.2.3", "N", 209'715'201, sha, destino, false},
      {"sha en mayúsculas", "1.2.3", "N", 1, std::string(64, 'F'), destino, true},
      {"sha de 63", "1.2.3", "N", 1, std::string(63, 'a'), destino, false},
      {"sha de 65", "1.2.3", "N", 1, std::string(65, 'a'), destino, false},
      {"sha con g", "1.2.3", "N", 1, std::string(63, 'a') + "g", destino, false},
      {"otro destino", "1.2.3", "N", 1, sha, "zulk-windows-x64-beta-V1", false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(verifica(firmada(publicacion(c.version, c.notas, c.bytes, c.sha256, c.destino))), c.bien) << c.nombre;
  // Numbers that are not unsigned integers.
  for (const char* bytes : {"1.0", "-5", "1e3", "18446744073709551616"}) {
    // Written by hand to place number forms that an unsigned argument would not print. 1.0 and 1e3
    // are whole in value but still refused, and the last one is 2^64, one above the largest 64-bit
    // unsigned integer.
    const std::string datos = R"({"destino":"zulk-windows-x64-beta-v1","version":"1.2.3","notas":"N","bytes":)" +
                              std::string(bytes) + R"(,"sha256":")" + sha + "\"}";
    EXPECT_FALSE(verifica(firmada(datos))) << bytes;
  }
}

// A malformed key has to give a refusal just as another signer's key does, whether it is cut to 43
// characters or has four more in front.
TEST_F(Canal, OtraClaveNoVerifica) {
  const Firmante otro;
  const std::string cuerpo = firmada(publicacion("0.2.4", "N", 1, sha));
  EXPECT_FALSE(verificar_publicacion(cuerpo, otro.clave()));
  for (const std::string& clave : {std::string(""), firmante.clave().substr(0, 43), "AAAA" + firmante.clave()})
    EXPECT_FALSE(verificar_publicacion(cuerpo, clave)) << clave;
}

// Versions are compared number by number: 0.2.10 is newer than 0.2.3 because 10 is greater than 3,
// though as text it would sort first. The same version and an older one are not new.
TEST(VersionNueva, SoloUnaVersionMayor) {
  struct Caso {
    const char* publicada;
    bool nueva;
  };
  for (const auto& [v, nueva] : {Caso{"0.2.3", false}, Caso{"0.2.2", false}, Caso{"0.2.4", true}, Caso{"0.2.10", true},
                                 Caso{"0.10.0", true}, Caso{"1.0.0", true}}) {
    actualizaciones::Publicacion p;
    p.version = v;
    EXPECT_EQ(actualizaciones::es_version_nueva(p, "0.2.3"), nueva) << v;
  }
  actualizaciones::Publicacion p;
  // The leading zero makes this no version at all, so the answer is an error and not a plain
  // false.
  p.version = "0.2.03";
  EXPECT_EQ(actualizaciones::es_version_nueva(p, "0.2.3").error(), mensaje_verificacion);
}

}  // namespace
}  // namespace zulk::pruebas
