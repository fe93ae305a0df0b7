// The JSON rules over values and over text: found values, records declared elsewhere, the
// text reader's positions, repeated keys and syntax errors, and writing in declared order.
#include "comandos/lector.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comandos/registros.hpp"

// Records declared the way a later subsystem declares its own, outside the command interface.
namespace zulk::pruebas {

using comandos::Tipo;

struct Ficha {
  std::string ruc;
  std::string nombre;
  std::optional<std::string> direccion;
};
constexpr auto declaracion(Tipo<Ficha>) {
  return comandos::registro("Ficha", comandos::requerido("ruc", &Ficha::ruc),
                            comandos::requerido("nombre", &Ficha::nombre),
                            comandos::opcional("direccion", &Ficha::direccion));
}

struct Uno {
  std::int32_t n = 0;
};
constexpr auto declaracion(Tipo<Uno>) { return comandos::registro("Uno", comandos::requerido("n", &Uno::n)); }

// A company of a migration source, as `explorar_migracion` writes it.
struct EmpresaOrigen {
  std::string ruc;
  std::string nombre;
  std::vector<std::int32_t> ejercicios;
};
constexpr auto declaracion(Tipo<EmpresaOrigen>) {
  return comandos::registro("EmpresaOrigen", comandos::requerido("ruc", &EmpresaOrigen::ruc),
                            comandos::requerido("nombre", &EmpresaOrigen::nombre),
                            comandos::requerido("ejercicios", &EmpresaOrigen::ejercicios));
}

// A settings-like enumeration tagged by `mode`, whose values carry fields of their own.
struct Config {
  struct Server {
    std::uint16_t port;
    std::optional<bool> oficina;
  };
  struct Client {
    std::string host;
    std::uint16_t port;
  };
  std::variant<Server, Client> valor;
};
constexpr auto declaracion(Tipo<Config::Server>) {
  return comandos::registro("Server", comandos::requerido("port", &Config::Server::port),
                            comandos::opcional("oficina", &Config::Server::oficina));
}
constexpr auto declaracion(Tipo<Config::Client>) {
  return comandos::registro("Client", comandos::requerido("host", &Config::Client::host),
                            comandos::requerido("port", &Config::Client::port));
}
constexpr auto declaracion(Tipo<Config>) {
  return comandos::enumeracion_etiquetada("AppConfig", "mode", &Config::valor,
                                          comandos::variante<Config::Server>("server"),
                                          comandos::variante<Config::Client>("client"));
}

}  // namespace zulk::pruebas

namespace zulk::comandos {
namespace {

using pruebas::Config;
using pruebas::EmpresaOrigen;
using pruebas::Ficha;
using pruebas::Uno;

template <class T>
std::string de_json(const std::string& json) {
  auto r = leer_json<T>(Json::parse(json));
  return r ? escribir_texto(*r) : r.error();
}

template <class T>
std::string de_texto(const std::string& texto) {
  auto r = leer_texto<T>(texto);
  return r ? escribir_texto(*r) : r.error();
}

TEST(Lector, ElValorEncontradoSeDescribeIgualDesdeUnValorYDesdeTexto) {
  struct {
    const char* json;
    std::string encontrado;
  } casos[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"7", "integer `7`"},
      {"-7", "integer `-7`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      {"2024.0", "floating point `2024.0`"},
      {"-0.0", "floating point `-0.0`"},
      {"0.1", "floating point `0.1`"},
      {"123.456", "floating point `123.456`"},
      {"1e2", "floating point `100.0`"},
      {"1e15", "floating point `1000000000000000.0`"},
      {"1e16", "floating point `1e16`"},
      {"1.5e300", "floating point `1.5e300`"},
      {"0.00001", "floating point `0.00001`"},
      {"0.000001", "floating point `1e-6`"},
      {"1.25e-7", "floating point `1.25e-7`"},
      {"18446744073709551616", "floating point `1.8446744073709552e19`"},
      {"-9223372036854775809", "floating point `-9.223372036854776e18`"},
      {R"("3")", R"(string "3")"},
      {R"("a\"b\\c\nd\te\u0001ñ\u0085")", R"(string "a\"b\\c\nd\te\u{1}ñ\u{85}")"},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.json);
    const Json valor = Json::parse(c.json);
    EXPECT_EQ(lectura::descripcion(lectura::Valor(valor)), c.encontrado);
    const auto texto = lectura::analizar(c.json);
    ASSERT_TRUE(texto.has_value()) << texto.error().texto;
    EXPECT_EQ(lectura::descripcion(lectura::Valor(texto->raiz)), c.encontrado);
  }
}

TEST(Lector, UnRegistroDeclaradoFueraSeLeeEnSusDosFormas) {
  struct {
    const char* json;
    std::string resultado;
  } casos[] = {
      {R"({"ruc":"20100070970","nombre":"ACME","direccion":"Lima"})",
       R"({"ruc":"20100070970","nombre":"ACME","direccion":"Lima"})"},
      {R"({"nombre":"ACME","ruc":"1"})", R"({"ruc":"1","nombre":"ACME","direccion":null})"},
      {R"({"ruc":"1","nombre":"ACME","direccion":null,"estado":{"x":[1,2]}})",
       R"({"ruc":"1","nombre":"ACME","direccion":null})"},
      {R"(["1","ACME",null])", R"({"ruc":"1","nombre":"ACME","direccion":null})"},
      // An optional field still takes its element in the array form.
      {R"(["1","ACME"])", "invalid length 2, expected struct Ficha with 3 elements"},
      {R"(["1","ACME",null,4])", "invalid length 4, expected fewer elements in array"},
      {R"([])", "invalid length 0, expected struct Ficha with 3 elements"},
      {R"({"RUC":"1","nombre":"ACME"})", "missing field `ruc`"},
      {R"({"ruc":"1","nombre":"ACME","direccion":5})", "invalid type: integer `5`, expected a string"},
      {R"(true)", "invalid type: boolean `true`, expected struct Ficha"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(de_json<Ficha>(c.json), c.resultado);
  }
  EXPECT_EQ(de_json<Uno>("[]"), "invalid length 0, expected struct Uno with 1 element");
  EXPECT_EQ(de_json<Uno>("[1]"), R"({"n":1})");
}

// Keys reach the reader in ascending byte order, so of two bad values the first key wins.
TEST(Lector, DesdeUnValorLasClavesSeLeenEnOrdenAscendente) {
  EXPECT_EQ(de_json<Ficha>(R"({"ruc":1,"nombre":2})"), "invalid type: integer `2`, expected a string");
  EXPECT_EQ(de_texto<Ficha>(R"({"ruc":1,"nombre":2})"),
            "invalid type: integer `1`, expected a string at line 1 column 8");
}

TEST(Lector, UnaListaDeRegistrosFallaConElPrimerElementoMalo) {
  EXPECT_EQ(de_json<std::vector<Archivo>>(R"([{"nombre":"a.xml","contenido":"PGE+"}])"),
            R"([{"nombre":"a.xml","contenido":"PGE+"}])");
  EXPECT_EQ(de_json<std::vector<Archivo>>(R"([{"nombre":"a","contenido":""},{"nombre":"b"},{"x":1}])"),
            "missing field `contenido`");
  EXPECT_EQ(de_json<std::vector<Archivo>>(R"({"nombre":"a","contenido":""})"),
            "invalid type: map, expected a sequence");
}

TEST(Lector, UnaEnumeracionEtiquetadaGeneralConOtraClave) {
  struct {
    const char* json;
    std::string resultado;
  } casos[] = {
      {R"({"mode":"server","port":5433,"oficina":true})", R"({"mode":"server","port":5433,"oficina":true})"},
      {R"({"port":5433,"mode":"server"})", R"({"mode":"server","port":5433,"oficina":null})"},
      {R"({"mode":"client","host":"192.168.1.5","port":5433,"extra":1})",
       R"({"mode":"client","host":"192.168.1.5","port":5433})"},
      {R"({"mode":"client","port":5433})", "missing field `host`"},
      {R"({"mode":"Server"})", "unknown variant `Server`, expected `server` or `client`"},
      {R"({"port":1})", "missing field `mode`"},
      {R"({"mode":null})", "invalid type: null, expected variant identifier"},
      {R"(["client","pc",1])", R"({"mode":"client","host":"pc","port":1})"},
      {R"(["client","pc"])", "invalid length 1, expected struct variant AppConfig::Client with 2 elements"},
      {R"(["client","pc",1,2])", "invalid length 3, expected 2 elements in sequence"},
      {R"("server")", R"(invalid type: string "server", expected internally tagged enum AppConfig)"},
      {R"({"mode":"server","port":"5433"})", R"(invalid type: string "5433", expected u16)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(de_json<Config>(c.json), c.resultado);
  }
}

TEST(Lector, ElLectorDeTextoVeLasClavesRepetidasYDaLaPosicion) {
  struct {
    const char* texto;
    std::string resultado;
  } casos[] = {
      {R"({"ruc":"1","ejercicio":2024,"mes":3})", R"({"ruc":"1","ejercicio":2024,"mes":3})"},
      {R"({"ruc":"1","ruc":"2","ejercicio":1,"mes":1})", "duplicate field `ruc` at line 1 column 16"},
      // Repeated keys that are not declared are skipped like any undeclared key.
      {R"({"x":1,"x":[2],"ruc":"1","ejercicio":1,"mes":1})", R"({"ruc":"1","ejercicio":1,"mes":1})"},
      // The error of an earlier value comes before a later repeated key.
      {R"({"mes":"3","mes":3})", R"(invalid type: string "3", expected i32 at line 1 column 10)"},
      {R"({"ruc":"1"})", "missing field `ejercicio` at line 1 column 11"},
      {R"({"ruc":"1","ejercicio":2024.0,"mes":3})", "invalid type: floating point `2024.0`, expected i32 at line 1 column 29"},
      {"{\n  \"ruc\": 5\n}", "invalid type: integer `5`, expected a string at line 2 column 10"},
      {R"({"ruc":["1"]})", "invalid type: sequence, expected a string at line 1 column 7"},
      {R"(["1",2024])", "invalid length 2, expected struct Periodo with 3 elements at line 1 column 10"},
      {R"(["1",2024,3,4])", "trailing characters at line 1 column 13"},
      {R"(["1",2024,3] x)", "trailing characters at line 1 column 14"},
      {"  [\"1\",2024,3]  \n", R"({"ruc":"1","ejercicio":2024,"mes":3})"},
      // Reading comes first: a bad value is reported before the text after it.
      {R"(["1",2024,"3"] x)", R"(invalid type: string "3", expected i32 at line 1 column 13)"},
      {R"("x")", R"(invalid type: string "x", expected struct Periodo at line 1 column 3)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(de_texto<Periodo>(c.texto), c.resultado);
  }
}

TEST(Lector, ElLectorDeTextoNombraElErrorDeSintaxis) {
  struct {
    std::string texto;
    std::string error;
  } casos[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {R"({"ruc":})", "expected value at line 1 column 8"},
      {R"({"ruc" "1"})", "expected `:` at line 1 column 8"},
      {R"({"ruc":"1",})", "trailing comma at line 1 column 12"},
      {R"({ruc:1})", "key must be a string at line 1 column 2"},
      {R"({"ruc":"1" "mes":1})", "expected `,` or `}` at line 1 column 12"},
      {R"({"ruc":"1")", "EOF while parsing an object at line 1 column 10"},
      {R"(["1" 2])", "expected `,` or `]` at line 1 column 6"},
      {R"(["1",)", "EOF while parsing a value at line 1 column 5"},
      {R"(["1")", "EOF while parsing a list at line 1 column 4"},
      {R"(["1",])", "trailing comma at line 1 column 6"},
      {R"(["1)", "EOF while parsing a string at line 1 column 3"},
      {R"(["\q"])", "invalid escape at line 1 column 4"},
      {"[\"a\tb\"]", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"[\"a\xff\"]", "invalid unicode code point at line 1 column 4"},
      {R"(["\ud800"])", "unexpected end of hex escape at line 1 column 9"},
      {R"(["\udc00"])", "lone leading surrogate in hex escape at line 1 column 8"},
      {R"([tru])", "expected ident at line 1 column 5"},
      {R"([01])", "invalid number at line 1 column 3"},
      {R"([1.])", "invalid number at line 1 column 4"},
      {R"([-])", "invalid number at line 1 column 3"},
      {R"([1e999])", "number out of range at line 1 column 6"},
      {std::string(200, '[') + std::string(200, ']'), "recursion limit exceeded at line 1 column 128"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(de_texto<Periodo>(c.texto), c.error);
  }
}

TEST(Lector, TextoConEscapesYNumerosLimite) {
  const auto valor = leer_texto<Json>(R"({"a":"\u00f1\ud83d\ude00\/","b":1e-400,"c":-0,"d":[]})");
  ASSERT_TRUE(valor.has_value()) << valor.error();
  EXPECT_EQ((*valor)["a"], "ñ😀/");
  EXPECT_EQ((*valor)["b"].get<double>(), 0.0);
  EXPECT_TRUE((*valor)["c"].is_number_float());
  // Any JSON read from text keeps the last value of a repeated key.
  EXPECT_EQ(leer_texto<Json>(R"({"a":1,"a":2})")->dump(), R"({"a":2})");
}

TEST(Lector, UnaEnumeracionDesdeTextoSeLeeMientrasCorre) {
  EXPECT_EQ(de_texto<Libro>(R"({"RCE":null})"), R"("RCE")");
  EXPECT_EQ(de_texto<Libro>(R"({"RCE":null,"RVIE":null})"), "expected value at line 1 column 11");
  EXPECT_EQ(de_texto<Libro>(R"({})"), "expected value at line 1 column 2");
  EXPECT_EQ(de_texto<Libro>(R"( 5)"), "expected value at line 1 column 2");
  EXPECT_EQ(de_texto<Libro>(R"("rvie")"), "unknown variant `rvie`, expected `RCE` or `RVIE` at line 1 column 6");
  EXPECT_EQ(de_texto<Libro>(R"({"RCE":0})"), "invalid type: integer `0`, expected unit at line 1 column 8");
}

TEST(Lector, SeEscribeEnElOrdenDeclaradoYSeLeeDeVuelta) {
  EXPECT_EQ(escribir_texto(Periodo{.ruc = "20100070970", .ejercicio = 2024, .mes = 3}),
            R"({"ruc":"20100070970","ejercicio":2024,"mes":3})");
  const std::vector<EmpresaOrigen> empresas = {{"20100070970", "ACME", {2023, 2024}}, {"10406818031", "Ñuñez", {}}};
  EXPECT_EQ(escribir_texto(empresas),
            R"([{"ruc":"20100070970","nombre":"ACME","ejercicios":[2023,2024]},{"ruc":"10406818031","nombre":"Ñuñez","ejercicios":[]}])");
  EXPECT_EQ(escribir_texto(std::vector<EmpresaOrigen>{}), "[]");

  const Config cliente{Config::Client{"servidor", 5433}};
  const std::string texto = escribir_texto(cliente);
  EXPECT_EQ(texto, R"({"mode":"client","host":"servidor","port":5433})");
  const auto leido = leer_texto<Config>(texto);
  ASSERT_TRUE(leido.has_value()) << leido.error();
  EXPECT_EQ(std::get<Config::Client>(leido->valor).host, "servidor");
}

}  // namespace
}  // namespace zulk::comandos
