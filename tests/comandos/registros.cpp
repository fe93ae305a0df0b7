// The shared records and enumerations: required, optional and defaulted fields, the forms of
// each enumeration, the array-only payloads and what is written.
#include "comandos/registros.hpp"

#include <string>

#include <gtest/gtest.h>

namespace zulk::comandos {
namespace {

template <class T>
std::string leido(const std::string& json) {
  auto r = leer_json<T>(Json::parse(json));
  return r ? escribir_texto(*r) : r.error();
}

struct Caso {
  const char* json;
  std::string resultado;
};

void revisar(const std::vector<Caso>& casos, std::string (*leer)(const std::string&)) {
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(leer(c.json), c.resultado);
  }
}

TEST(Registros, LasClavesDistinguenMayusculas) {
  revisar({{R"({"clientId":"a","clientSecret":"b","usuario":"c","clave":"d"})",
            R"({"clientId":"a","clientSecret":"b","usuario":"c","clave":"d"})"},
           {R"({"clientid":"a","clientsecret":"b","usuario":"c","clave":"d"})", "missing field `clientId`"},
           {R"(["a","b","c"])", "invalid length 3, expected struct Credenciales with 4 elements"}},
          leido<Credenciales>);
}

TEST(Registros, UnCampoConValorPorDefectoPuedeFaltarPeroNoSerNulo) {
  revisar({{R"({"nombre":"LE2010.zip","contenido":"UEs="})", R"({"nombre":"LE2010.zip","contenido":"UEs=","ticket":""})"},
           {R"({"nombre":"a","contenido":"","ticket":null})", "invalid type: null, expected a string"},
           {R"(["a","UEs="])", R"({"nombre":"a","contenido":"UEs=","ticket":""})"},
           {R"(["a","UEs=","T1"])", R"({"nombre":"a","contenido":"UEs=","ticket":"T1"})"},
           {R"(["a"])", "invalid length 1, expected struct Parte with 3 elements"}},
          leido<Parte>);
  revisar({{R"({"documentos":[{"a":1},2],"observaciones":["fila 3"]})",
            R"({"documentos":[{"a":1},2],"observaciones":["fila 3"]})"},
           {R"({"documentos":[],"observaciones":[],"rangos":[["1","2"]]})",
            R"({"documentos":[],"observaciones":[],"rangos":[["1","2"]]})"},
           {R"({"documentos":[],"rangos":[["1","2"]]})", "missing field `observaciones`"},
           {R"([[],[]])", R"({"documentos":[],"observaciones":[]})"},
           {R"({"documentos":{},"observaciones":[]})", "invalid type: map, expected a sequence"},
           {R"("x")", R"(invalid type: string "x", expected struct Propuesta)"},
           {R"({"documentos":[],"observaciones":[],"rangos":[["1",2]]})", "invalid type: integer `2`, expected a string"}},
          leido<Propuesta>);
}

TEST(Registros, DatosUsuarioDistingueNuloDeVacio) {
  const std::string base = R"("usuario":"ana","nombre":"Ana","rol":"asistente","activo":true,"empresas":["1"])";
  struct {
    std::string json;
    std::optional<std::string> password;
    bool con_id;
  } casos[] = {
      {"{" + base + "}", std::nullopt, false},
      {R"({"id":null,)" + base + R"(,"password":null})", std::nullopt, false},
      {R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8",)" + base + R"(,"password":""})", "", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.json);
    const auto d = leer_json<DatosUsuario>(Json::parse(c.json));
    ASSERT_TRUE(d.has_value()) << d.error();
    EXPECT_EQ(d->password, c.password);
    EXPECT_EQ(d->id.has_value(), c.con_id);
  }
  revisar({{R"({"id":"x","usuario":"ana"})",
            "UUID parsing failed: invalid length: expected length 32 for simple format or 36 for hyphenated, found 1"},
           {R"([null,"ana","Ana","jefe",true,[]])", "invalid length 6, expected struct DatosUsuario with 7 elements"},
           {R"([null,"ana","Ana","jefe",true,[],null])",
            R"({"id":null,"usuario":"ana","nombre":"Ana","rol":"jefe","activo":true,"empresas":[],"password":null})"},
           {R"({"usuario":"ana","nombre":"Ana","rol":"jefe","activo":1,"empresas":[]})",
            "invalid type: integer `1`, expected a boolean"}},
          leido<DatosUsuario>);
}

TEST(Registros, ModalidadEtiquetadaPorModo) {
  revisar({
              {R"({"modo":"estricta"})", R"({"modo":"estricta"})"},
              {R"({"modo":"estricta","acepto":true})", R"({"modo":"estricta"})"},
              {R"({"acepto":false,"modo":"observaciones"})", R"({"modo":"observaciones","acepto":false})"},
              {R"({"modo":"Estricta"})", "unknown variant `Estricta`, expected `estricta` or `observaciones`"},
              {R"({"modo":"observaciones"})", "missing field `acepto`"},
              {R"({"modo":"observaciones","acepto":"si"})", R"(invalid type: string "si", expected a boolean)"},
              {R"({"acepto":true})", "missing field `modo`"},
              {R"({"modo":1})", "invalid type: integer `1`, expected variant identifier"},
              {R"(["estricta"])", R"({"modo":"estricta"})"},
              {R"(["estricta",true])", "invalid length 1, expected 0 elements in sequence"},
              {R"(["estricta",true,false])", "invalid length 2, expected 0 elements in sequence"},
              {R"(["observaciones",true])", R"({"modo":"observaciones","acepto":true})"},
              {R"(["observaciones"])", "invalid length 0, expected struct variant Modalidad::Observaciones with 1 element"},
              {R"(["observaciones",true,1])", "invalid length 2, expected 1 element in sequence"},
              {R"([])", "missing field `modo`"},
              {R"("estricta")", R"(invalid type: string "estricta", expected internally tagged enum Modalidad)"},
          },
          leido<Modalidad>);
  EXPECT_EQ(leer_texto<Modalidad>(R"({"modo":"estricta","modo":"estricta"})").error(),
            "duplicate field `modo` at line 1 column 25");
  EXPECT_EQ(leer_texto<Modalidad>(R"({"modo":"observaciones","acepto":true,"acepto":false})").error(),
            "duplicate field `acepto` at line 1 column 46");
}

TEST(Registros, EnumeracionesPorNombreOObjetoDeUnaClave) {
  revisar({{R"("servidor")", R"("servidor")"},
           {R"({"servidor":null})", R"("servidor")"},
           {R"({"empresas":["20100070970"]})", R"({"empresas":["20100070970"]})"},
           {R"("empresas")", "invalid type: unit variant, expected newtype variant"},
           {R"({"empresas":"20100070970"})", R"(invalid type: string "20100070970", expected a sequence)"},
           {R"({"servidor":null,"empresas":[]})", "invalid value: map, expected map with a single key"},
           {R"({"servidor":[]})", "invalid type: sequence, expected unit"},
           {R"("todo")", "unknown variant `todo`, expected `servidor` or `empresas`"}},
          leido<Alcance>);
  revisar({{R"({"importar":null})", R"("importar")"},
           {R"({"importar":1})", "invalid type: integer `1`, expected unit"},
           {R"("Reemplazar")", "unknown variant `Reemplazar`, expected one of `reemplazar`, `importar`, `recuperar`"},
           {R"(true)", "invalid type: boolean `true`, expected string or map"}},
          leido<Modo>);
  revisar({{R"("mastercont")", R"("mastercont")"},
           {R"("concar")", "unknown variant `concar`, expected `mastercont`"}},
          leido<Sistema>);
  revisar({{R"({"Ok":{"b":1,"a":[2]}})", R"({"Ok":{"a":[2],"b":1}})"},
           {R"({"Ok":null})", R"({"Ok":null})"},
           {R"({"Err":"Credenciales inválidas"})", R"({"Err":"Credenciales inválidas"})"},
           {R"({"Err":5})", "invalid type: integer `5`, expected a string"},
           {R"("Ok")", "invalid type: unit variant, expected newtype variant"},
           {R"({"ok":1})", "unknown variant `ok`, expected `Ok` or `Err`"}},
          leido<RespuestaCola>);
}

TEST(Registros, RegistrosConEnumeracionesYMapas) {
  revisar({{R"({"ruc":"1","modo":"recuperar"})", R"({"ruc":"1","modo":"recuperar","actual":null})"},
           {R"({"ruc":"1","modo":{"importar":null},"actual":"2"})", R"({"ruc":"1","modo":"importar","actual":"2"})"},
           {R"({"ruc":"1"})", "missing field `modo`"},
           {R"({"ruc":"1","modo":"borrar"})", "unknown variant `borrar`, expected one of `reemplazar`, `importar`, `recuperar`"}},
          leido<Destino>);
  revisar({{R"({"sistema":"mastercont","carpetas":{"plan":"D:/MC"},"ruc":"1","ejercicios":[2024]})",
            R"({"sistema":"mastercont","carpetas":{"plan":"D:/MC"},"ruc":"1","ejercicios":[2024]})"},
           {R"({"sistema":"mastercont","carpetas":{"plan":7},"ruc":"1","ejercicios":[]})",
            "invalid type: integer `7`, expected a string"},
           {R"({"sistema":"mastercont","carpetas":{},"ruc":"1","ejercicios":[2024.5]})",
            "invalid type: floating point `2024.5`, expected i32"}},
          leido<Pedido>);
  revisar({{R"({"mes":"202403","libro":"RVIE","moneda":"PEN"})",
            R"({"mes":"202403","libro":"RVIE","moneda":"PEN","constancia":null})"},
           {R"({"mes":202403,"libro":"RVIE","moneda":"PEN"})", "invalid type: integer `202403`, expected a string"},
           {R"({"mes":"202403","libro":"rvie","moneda":"PEN"})", "unknown variant `rvie`, expected `RCE` or `RVIE`"}},
          leido<Consulta>);
}

TEST(Registros, CargasSoloDeArreglo) {
  revisar({{R"([2024,"3.712","3.725"])", R"([2024,"3.712","3.725"])"},
           {R"([2024,"3.712"])", "invalid length 2, expected a tuple of size 3"},
           {R"([2024,"3.712","3.725",1])", "invalid length 4, expected fewer elements in array"},
           {R"({"dia":1})", "invalid type: map, expected a tuple of size 3"}},
          leido<FilaCalendario>);
  revisar({{R"([4294967295,"a","b"])", R"([4294967295,"a","b"])"},
           {R"([-1,"a","b"])", "invalid value: integer `-1`, expected u32"}},
          leido<FilaPdfCambios>);
  revisar({{R"([2024,3,[1,2,31]])", R"([2024,3,[1,2,31]])"}, {R"([2024,3])", "invalid length 2, expected a tuple of size 3"}},
          leido<PedidoCotizaciones>);
  revisar({{R"(["202403",{"RCE":null}])", R"(["202403","RCE"])"},
           {R"(["202403"])", "invalid length 1, expected a tuple of size 2"}},
          leido<PedidoPropuesta>);
  EXPECT_EQ(leer_texto<PedidoPropuesta>(R"(["202403","RCE",1])").error(), "trailing characters at line 1 column 17");
}

TEST(Registros, LibroDaElCodigoDeRegistro) {
  EXPECT_EQ(codigo_registro(Libro::RCE), "080000");
  EXPECT_EQ(codigo_registro(Libro::RVIE), "140000");
  EXPECT_EQ(nombre_de(Libro::RVIE), "RVIE");
}

TEST(Registros, ConflictoSeEscribeEnOrdenYTieneSuFormaDiagnostica) {
  const Conflicto sin_servidor{"0.2.3", std::nullopt, Accion::revisar};
  EXPECT_EQ(escribir_texto(sin_servidor), R"({"equipo":"0.2.3","servidor":null,"accion":"revisar"})");
  const Conflicto viejo{"0.2.3", "0.2.1", Accion::actualizar_servidor};
  EXPECT_EQ(escribir_texto(viejo), R"({"equipo":"0.2.3","servidor":"0.2.1","accion":"actualizar_servidor"})");
  EXPECT_EQ(diagnostico(viejo), R"(Conflicto { equipo: "0.2.3", servidor: Some("0.2.1"), accion: ActualizarServidor })");
  EXPECT_EQ(diagnostico(sin_servidor), R"(Conflicto { equipo: "0.2.3", servidor: None, accion: Revisar })");
}

}  // namespace
}  // namespace zulk::comandos
