// The relay's box: NaCl's published vectors, one changed byte anywhere refused, short and
// low-order inputs refused, and the strict readers of the two plaintexts.
#include "sire/caja.hpp"

#include <gtest/gtest.h>

#include "sire/mensajes.hpp"

namespace zulk::sire {
namespace {

std::string hex(std::string_view h) {
  std::string r;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) r.push_back(static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  return r;
}

// NaCl's box test vectors (Alice's secret, Bob's public key and the reverse, one nonce).
const std::string alice_secreta = hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
const std::string alice_publica = hex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
const std::string bob_secreta = hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
const std::string bob_publica = hex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
const std::string nonce = hex("69696ee955b62b73cd62bda875fc73d68219e0036b7a0b37");
const std::string mensaje = hex(
    "be075fc53c81f2d5cf141316ebeb0c7b5228c52a4c62cbd44b66849b64244ffce5ecbaaf33bd751a1ac728d45e6c61296cdc3c01233561f41d"
    "b66cce314adb310e3be8250c46f06dceea3a7fa1348057e2f6556ad6b1318a024a838f21af1fde048977eb48f59ffd4924ca1c60902e52f0a0"
    "89bc76897040e082f937763848645e0705");
const std::string cifrado = hex(
    "f3ffc7703f9400e52a7dfb4b3d3305d98e993b9f48681273c29650ba32fc76ce48332ea7164d96a4476fb8c531a1186ac0dfc17c98dce87b4d"
    "a7f011ec48c97271d2c20f9b928fe2270d6fb863d51738b48eeee314a7cc8ab932164548e526ae90224368517acfeabd6bb3732bc0e9da9983"
    "2b61ca01b6de56244a9e88d5f9b37973f622a43d14a6599b1f654cb45a74e355a5");

void cargar(Secreto& s, const std::string& bytes) { std::copy(bytes.begin(), bytes.end(), s.datos()); }

struct Par {
  CajaSire alice, bob;
  Par() {
    Secreto a, b;
    cargar(a, alice_secreta);
    cargar(b, bob_secreta);
    EXPECT_TRUE(caja_sire(alice, bob_publica, a));
    EXPECT_TRUE(caja_sire(bob, alice_publica, b));
  }
};

const std::string no_verificado(mensaje_no_verificado);

TEST(CajaSire, CoincideConLosVectoresPublicadosDeNaCl) {
  Par p;
  // Nonce, authenticator, ciphertext: NaCl's box output is authenticator then ciphertext.
  EXPECT_EQ(sellar(p.alice, mensaje, nonce), nonce + cifrado);
  EXPECT_EQ(abrir(p.bob, nonce + cifrado), mensaje);
  ParClaves par;
  nuevo_par(par);
  EXPECT_EQ(par.publica.size(), 32u);
  Secreto a;
  cargar(a, alice_secreta);
  CajaSire una, otra;
  ASSERT_TRUE(caja_sire(una, par.publica, a));
  ASSERT_TRUE(caja_sire(otra, alice_publica, par.secreta));
  EXPECT_EQ(abrir(otra, sellar(una, "hola")), "hola");
}

TEST(CajaSire, UnByteCambiadoEnNonceMacOCifradoSeRechaza) {
  Par p;
  const std::string pedido = *sellar_pedido(p.alice, "20100070970", "ver", nullptr);
  const std::string respuesta = sellar_respuesta(p.bob, std::string(R"({"a":1})"));
  ASSERT_EQ(abrir_pedido(p.bob, pedido)->accion, "ver");
  ASSERT_EQ(abrir_respuesta(p.alice, respuesta), std::string(R"({"a":1})"));
  struct Caso {
    const char* parte;
    std::size_t posicion;
  } casos[] = {{"nonce", 0}, {"nonce", 23}, {"mac", 24}, {"mac", 39}, {"cifrado", 40}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.parte + std::to_string(c.posicion));
    std::string a = pedido, b = respuesta;
    a[c.posicion] ^= 0x01;
    b[c.posicion] ^= 0x80;
    EXPECT_EQ(abrir_pedido(p.bob, a), std::unexpected(no_verificado));
    EXPECT_EQ(abrir_respuesta(p.alice, b), std::unexpected(no_verificado));
  }
  std::string ultimo = respuesta;
  ultimo.back() ^= 0x01;
  EXPECT_EQ(abrir_respuesta(p.alice, ultimo), std::unexpected(no_verificado));
  // Each side's key opens only what was sealed for it.
  EXPECT_EQ(abrir_pedido(p.alice, *sellar_pedido(p.bob, "1", "ver", nullptr))->ruc, "1");
  CajaSire ajena;
  Secreto otra;
  otra.datos()[0] = 9;
  ASSERT_TRUE(caja_sire(ajena, bob_publica, otra));
  EXPECT_EQ(abrir_pedido(ajena, pedido), std::unexpected(no_verificado));
}

TEST(CajaSire, MensajesCortosYClavesInvalidasSeRechazan) {
  Par p;
  EXPECT_EQ(abrir(p.bob, std::string(39, 'x')), std::unexpected(no_verificado));
  // 40 bytes: an empty plaintext that authenticates but is no request.
  const std::string vacio = sellar(p.alice, "");
  ASSERT_EQ(vacio.size(), 40u);
  EXPECT_EQ(abrir(p.bob, vacio), std::string());
  EXPECT_EQ(abrir_pedido(p.bob, vacio), std::unexpected(no_verificado));
  EXPECT_EQ(abrir_respuesta(p.bob, vacio), std::unexpected(no_verificado));
  Secreto s;
  cargar(s, alice_secreta);
  CajaSire c;
  // A key of another length, and points of small order whose shared point is zero.
  EXPECT_EQ(caja_sire(c, std::string(31, '\x09'), s), std::unexpected(no_verificado));
  EXPECT_EQ(caja_sire(c, std::string(33, '\x09'), s), std::unexpected(no_verificado));
  EXPECT_EQ(caja_sire(c, std::string(32, '\0'), s), std::unexpected(no_verificado));
  EXPECT_EQ(caja_sire(c, hex("0100000000000000000000000000000000000000000000000000000000000000"), s),
            std::unexpected(no_verificado));
  EXPECT_EQ(caja_sire(c, hex("ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"), s),
            std::unexpected(no_verificado));
}

TEST(CajaSire, LosLectoresDeLosTextosSonEstrictos) {
  struct CasoPedido {
    std::string texto;
    bool valido;
  } pedidos[] = {
      {R"(["20100070970","descargar",["202403","RCE"]])", true},
      {R"(["1","ver",null]  )" "\n", true},
      {R"(["1","ver"])", false},
      {R"(["1","ver",null,1])", false},
      {R"([1,"ver",null])", false},
      {R"(["1","ver",null]x)", false},
      {R"(["1","descargar",{"cpe":"a","cpe":"b"}])", false},
      {R"(["1","descargar",[{"a":{"b":1,"b":2}}]])", false},
      {R"({"ruc":"1"})", false},
      {"[\"\xff\",\"ver\",null]", false},
      {"", false},
      {std::string("[\"1\",\"ver\",null]\0x", 19), false},
  };
  for (const auto& c : pedidos) EXPECT_EQ(leer_pedido(c.texto).has_value(), c.valido) << c.texto;
  struct CasoRespuesta {
    std::string texto;
    std::optional<Respuesta> leida;
  } respuestas[] = {
      {R"({"Ok":{"b":1,"a":[2]}})", Respuesta(R"({"b":1,"a":[2]})")},
      {R"({"Ok":null})" "\n ", Respuesta("null")},
      {R"({"Err":"Credenciales inválidas"})", Respuesta(std::unexpected(std::string("Credenciales inválidas")))},
      {R"({"Err":5})", std::nullopt},
      {R"({"Err":{"x":1}})", std::nullopt},
      {R"({"Ok":1,"Err":"x"})", std::nullopt},
      {R"({"Ok":1,"Ok":1})", std::nullopt},
      {R"({"ok":1})", std::nullopt},
      {R"({"Ok":{"a":1,"a":2}})", std::nullopt},
      {R"({"Ok":[{"a":1},{"a":2}]})", Respuesta(R"([{"a":1},{"a":2}])")},
      {R"({ "Ok":1})", std::nullopt},
      {R"(["Ok",1])", std::nullopt},
      {R"("Ok")", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"Ok":1}{})", std::nullopt},
      {std::string("{\"Ok\":[1]}\0\n", 13), std::nullopt},
  };
  for (const auto& c : respuestas) EXPECT_EQ(leer_respuesta(c.texto), c.leida) << c.texto;
}

}  // namespace
}  // namespace zulk::sire
