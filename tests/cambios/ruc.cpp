// consultar_ruc through the dispatcher: the system's own data first, in its order, then the
// two RUC services of the fake SUNAT, and the register of names they gave.
#include <thread>

#include "comun/sunat_falso.hpp"
#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {
namespace {

constexpr const char* ruc_b = "20100000002";

class Ruc : public PruebaRegistro {
 protected:
  void SetUp() override {
    PruebaRegistro::SetUp();
    if (HasFatalFailure()) return;
    empresa(ruc_b, "PEN");
  }
  void TearDown() override {
    unsetenv("ZULK_RUC_1");
    unsetenv("ZULK_RUC_2");
  }
  // Both services on one fake, answering `primero` and `segundo` (for `numero`'s path).
  std::unique_ptr<SunatFalso> servicios(const std::string& numero, Json primero, Json segundo = nullptr) {
    Json escenario = {{"GET /v1/ruc", Json::array({std::move(primero)})}};
    if (!segundo.is_null()) escenario["GET /api/ruc/" + numero] = Json::array({std::move(segundo)});
    auto f = std::make_unique<SunatFalso>(escenario);
    setenv("ZULK_RUC_1", f->url().c_str(), 1);
    setenv("ZULK_RUC_2", (f->url() + "/").c_str(), 1);
    return f;
  }
  static Json ficha(const std::string& ruc, const std::string& nombre, Json direccion = nullptr, int demora = 0) {
    Json cuerpo = {{"ruc", ruc}, {"nombre", nombre}};
    if (!direccion.is_null()) cuerpo["direccion"] = direccion;
    return {{"estado", 200}, {"cuerpo", cuerpo}, {"demora", demora}};
  }
  Contestacion consultar(Equipo& e, const std::string& ruc, Json empresa = ::zulk::pruebas::PruebaRegistro::ruc) {
    return e.llamar("consultar_ruc", {{"ruc", ruc}, {"empresa", empresa}});
  }
  // The reply as sent, keys in its order; a failure's message.
  static std::string como_texto(const Contestacion& c) {
    if (c.ok) return c.valor;
    const Json v = Json::parse(c.valor);
    return v.is_string() ? v.get<std::string>() : v.dump();
  }
  void tercero(const std::string& empresa, const std::string& numero, const std::string& nombre) {
    exigir(superusuario().ejecutar("INSERT INTO public.terceros (ruc, codigo, nombre, tipo, persona, documento, numero, "
                                   "direccion) VALUES ($1, $2, $3, 'Proveedor', 'Jurídica', 'RUC', $2, 'Jr. Uno')",
                                   empresa, numero, nombre));
  }
  void padron(const std::string& numero, Json empresa, const std::string& nombre) {
    exigir(superusuario().ejecutar("INSERT INTO public.padron_ruc (ruc, empresa, nombre) VALUES ($1, $2, $3)", numero,
                                   empresa.is_null() ? db::Param(std::nullopt) : db::Param(empresa.get<std::string>()),
                                   nombre));
  }
  std::string padron_de(const std::string& numero) {
    return uno("SELECT coalesce(string_agg(coalesce(empresa, '-') || ':' || nombre || ':' || direccion, ';' "
               "ORDER BY empresa NULLS FIRST), '') FROM public.padron_ruc WHERE ruc = $1",
               numero);
  }
};

TEST_F(Ruc, OrdenDeLasFuentesLocales) {
  const std::string r_tercero = "20500000001", r_padron = "20500000002", r_asiento = "20500000003";
  tercero(ruc, r_tercero, "Nombre del tercero");
  padron(r_tercero, nullptr, "Nombre plantado");
  padron(r_padron, nullptr, "De todos");
  padron(r_padron, ruc, "De esta empresa");
  const std::string id = nuevo_id();
  numero(solicitud(id, "2024-03-10", claves["01"], {linea("6011", "10.00", "0.00"), linea("4212", "0.00", "10.00")}));
  exigir(superusuario().ejecutar(
      "UPDATE public.comprobantes SET solicitud = solicitud || jsonb_build_object('documentoComun', "
      "jsonb_build_object('rucTercero', $2::text, 'razonSocial', ''), 'lineas', jsonb_build_array("
      "jsonb_build_object('rucTercero', $2::text, 'razonSocial', '  Tecleado en el asiento '))) WHERE id = $1::uuid",
      id, r_asiento));
  auto falso = servicios(r_asiento, ficha(r_asiento, "De la web"));
  struct Caso {
    std::string numero;
    Json empresa;
    const char* esperado;
  } casos[] = {
      {r_tercero, ruc, R"({"nombre":"Nombre del tercero","direccion":"Jr. Uno"})"},
      {ruc_b, ruc, R"({"nombre":"Empresa 20100000002","direccion":"Av. Lima 123"})"},
      {r_padron, ruc, R"({"nombre":"De esta empresa","direccion":""})"},
      {r_padron, ruc_b, R"({"nombre":"De todos","direccion":""})"},
      {r_padron, nullptr, R"({"nombre":"De todos","direccion":""})"},
      {r_asiento, ruc, R"({"nombre":"Tecleado en el asiento","direccion":""})"},
      {r_asiento, nullptr, R"({"nombre":"Tecleado en el asiento","direccion":""})"},
      {" " + r_tercero, ruc, "Ingresa los 11 dígitos del RUC."},
      {r_tercero + " ", ruc, "Ingresa los 11 dígitos del RUC."},
      {"2050000000", ruc, "Ingresa los 11 dígitos del RUC."},
      {r_tercero, "20999999999", "Sin acceso a esta empresa"},
  };
  for (const auto& c : casos) EXPECT_EQ(como_texto(consultar(admin(), c.numero, c.empresa)), c.esperado) << c.numero;
  EXPECT_TRUE(falso->rutas().empty());
  EXPECT_EQ(padron_de(r_asiento), "");
  // The voucher's name serves its own company only.
  EXPECT_EQ(como_texto(consultar(admin(), r_asiento, ruc_b)), R"({"nombre":"De la web","direccion":""})");
  EXPECT_EQ(falso->rutas().size(), 1u);

  auto jefe = estacion("jorge", "jefe");
  EXPECT_EQ(como_texto(consultar(*jefe, r_padron, nullptr)), "Se requiere una cuenta administradora");
}

TEST_F(Ruc, ServiciosWeb) {
  const std::string veinte = "20600000001", diez = "10400000001";
  const std::string ficha_invalida = "El servicio devolvió una ficha inválida.";
  const std::string sin_razon = "La respuesta no contiene una razón social válida para el RUC.";
  struct Caso {
    const char* nombre;
    std::string numero;
    Json primero, segundo;
    std::string esperado;
    std::string recordado;  // the register's rows afterwards
    std::size_t pedidos;
  } casos[] = {
      {"primero", veinte, ficha(veinte, " ACME SAC ", " Av. Sol 1 "), nullptr,
       R"({"nombre":"ACME SAC","direccion":"Av. Sol 1"})", "20100000001:ACME SAC:Av. Sol 1", 1},
      {"dirección -", veinte, ficha(veinte, "ACME SAC", "-"), nullptr, R"({"nombre":"ACME SAC","direccion":""})",
       "20100000001:ACME SAC:", 1},
      {"segundo solo para 20", veinte, {{"estado", 404}}, ficha(veinte, "SEGUNDA SAC"),
       R"({"nombre":"SEGUNDA SAC","direccion":""})", "20100000001:SEGUNDA SAC:", 2},
      {"el segundo falla también", veinte, {{"estado", 500}}, {{"estado", 429}},
       "El servicio alcanzó su límite de consultas. Intenta más tarde.", "", 2},
      {"10 no pasa al segundo", diez, {{"estado", 404}}, ficha(diez, "NO"), "El RUC no figura en el padrón consultado.",
       "", 1},
      {"estado 503", diez, {{"estado", 503}}, nullptr, "El servicio de RUC no pudo atender la consulta.", "", 1},
      {"nombre -", diez, ficha(diez, "-"), nullptr, sin_razon, "", 1},
      {"otro RUC", diez, ficha(veinte, "OTRA SAC"), nullptr, sin_razon, "", 1},
      {"nombre y razonSocial", diez,
       {{"estado", 200}, {"cuerpo", {{"ruc", diez}, {"nombre", "A"}, {"razonSocial", "A"}}}}, nullptr, ficha_invalida,
       "", 1},
      {"cuerpo de 65 KiB", diez,
       {{"estado", 200}, {"relleno", {{"bytes", 65 * 1024}, {"inicio", "{\"ruc\":\"" + diez + "\",\"nombre\":\"A\",\"x\":\""}}}},
       nullptr, ficha_invalida, "", 1},
      {"no es JSON", diez, {{"estado", 200}, {"cuerpo", "<html>"}}, nullptr, ficha_invalida, "", 1},
  };
  for (const auto& c : casos) {
    exigir(superusuario().ejecutar("DELETE FROM public.padron_ruc"));
    auto falso = servicios(c.numero, c.primero, c.segundo);
    EXPECT_EQ(como_texto(consultar(admin(), c.numero)), c.esperado) << c.nombre;
    EXPECT_EQ(padron_de(c.numero), c.recordado) << c.nombre;
    const auto registro = falso->registro();
    ASSERT_EQ(registro.size(), c.pedidos) << c.nombre;
    EXPECT_EQ(registro[0]["consulta"], Json::parse(R"([["numero",")" + c.numero + R"("]])")) << c.nombre;
    EXPECT_EQ(registro[0]["cabeceras"]["accept"], "application/json") << c.nombre;
    EXPECT_FALSE(registro[0]["cabeceras"].contains("user-agent")) << c.nombre;
  }
  unsetenv("ZULK_RUC_1");
  EXPECT_EQ(como_texto(consultar(admin(), diez)), "No se pudo conectar con el servicio de RUC.");
}

TEST_F(Ruc, ConsultasSimultaneasPreguntanUnaVez) {
  const std::string numero_web = "20600000009";
  auto falso = servicios(numero_web, ficha(numero_web, "LENTA SAC", nullptr, 300));
  auto otra = estacion("admin", "administrador");
  std::string a, b;
  std::thread t([&] { a = como_texto(consultar(admin(), numero_web)); });
  b = como_texto(consultar(*otra, numero_web));
  t.join();
  EXPECT_EQ(a, R"({"nombre":"LENTA SAC","direccion":""})");
  EXPECT_EQ(b, a);
  EXPECT_EQ(falso->rutas().size(), 1u);
}

TEST_F(Ruc, UnNombreRecordadoEnUnaEmpresaNoSirveAOtra) {
  const std::string numero_web = "20600000007";
  auto ana = estacion("ana", "asistente");
  admin().ok("asignar_empresa",
             {{"ruc", ruc}, {"id", uno("SELECT id::text FROM public.usuarios_sistema WHERE username = 'ana'")},
              {"permitir", true}});
  // A direct call can plant a name only where the caller works.
  auto directo = como(*ana, "SELECT public.recordar_ruc($1, 'PLANTADO', '', $2)", numero_web, std::string(ruc_b));
  EXPECT_EQ(directo ? "escrito" : directo.error(), "Sin acceso a esta empresa");
  auto sin_empresa = como(*ana, "SELECT public.recordar_ruc($1, 'PLANTADO', '', NULL)", numero_web);
  EXPECT_EQ(sin_empresa ? "escrito" : sin_empresa.error(), "Se requiere una cuenta administradora");

  {
    auto falso = servicios(numero_web, ficha(numero_web, "DE A"));
    EXPECT_EQ(como_texto(consultar(*ana, numero_web)), R"({"nombre":"DE A","direccion":""})");
  }
  {
    auto falso = servicios(numero_web, ficha(numero_web, "DE B"));
    EXPECT_EQ(como_texto(consultar(admin(), numero_web, ruc_b)), R"({"nombre":"DE B","direccion":""})");
    EXPECT_EQ(falso->rutas().size(), 1u);
  }
  {
    auto falso = servicios(numero_web, ficha(numero_web, "DE TODOS"));
    EXPECT_EQ(como_texto(consultar(admin(), numero_web, nullptr)), R"({"nombre":"DE TODOS","direccion":""})");
  }
  EXPECT_EQ(padron_de(numero_web), "-:DE TODOS:;20100000001:DE A:;20100000002:DE B:");
  // A later company finds the administrator's name without asking the web.
  auto falso = servicios(numero_web, {{"estado", 500}});
  admin().ok("crear_empresa", nueva_empresa("20100000003"));
  EXPECT_EQ(como_texto(consultar(admin(), numero_web, "20100000003")), R"({"nombre":"DE TODOS","direccion":""})");
  EXPECT_TRUE(falso->rutas().empty());
}

}  // namespace
}  // namespace zulk::pruebas
