// The readers of outside text: SUNAT's daily file, day rows, the RUC services' records, and
// the polling of the query page's script.
#include <gtest/gtest.h>

#include "cambios/cotizaciones.hpp"
#include "cambios/portal.hpp"
#include "cambios/ruc.hpp"

namespace zulk::cambios {
namespace {

using namespace std::chrono;
using Json = nlohmann::json;

constexpr Fecha marzo{year(2025), month(3), day(1)};

std::string como_texto(const std::expected<CotizacionSunat, std::string>& r) {
  return r ? r->fecha + " " + r->compra + " " + r->venta + " " + r->fuente : r.error();
}

TEST(Cotizaciones, ArchivoDiario) {
  struct Caso {
    const char *texto, *esperado;
  } casos[] = {
      {"03/03/2025|3.652|3.660|", "2025-03-03 3.652 3.660 SUNAT"},
      {"  3/3/2025|3.652|3.660|||\r\n", "2025-03-03 3.652 3.660 SUNAT"},
      {"03/03/2025|3.652|3.660", "2025-03-03 3.652 3.660 SUNAT"},
      {"03/03/2025|3.652|3.660|x|", "Formato inesperado del archivo diario de SUNAT"},
      {"03/03/2025|3.652", "Formato inesperado del archivo diario de SUNAT"},
      {"", "Formato inesperado del archivo diario de SUNAT"},
      {"31/02/2025|3.652|3.660|", "Fecha inválida en el archivo de SUNAT"},
      {"2025-03-03|3.652|3.660|", "Fecha inválida en el archivo de SUNAT"},
      {"03/03/25|3.652|3.660|", "Fecha inválida en el archivo de SUNAT"},
      {"03/03/2025| 3.652|3.660|", "Cotización SUNAT inválida para 2025-03-03"},
      {"03/03/2025|3,652|3.660|", "Cotización SUNAT inválida para 2025-03-03"},
  };
  for (const auto& c : casos) EXPECT_EQ(como_texto(leer_archivo_diario_sunat(c.texto)), c.esperado) << c.texto;
}

TEST(Cotizaciones, Validacion) {
  struct Caso {
    const char* tasa;
    bool valida;
  } casos[] = {{"3.7", true},     {"0003.100000", true}, {"3", true},    {"3.", false},       {".5", false},
               {"12345", false},  {"3.1234567", false},  {"0.000", false}, {"-3.7", false},    {"3.7 ", false},
               {"", false},       {"3.7.1", false},      {"0.001", true},  {"٣.٧", false}};
  for (const auto& c : casos) {
    EXPECT_EQ(validar_cotizacion_sunat(marzo, c.tasa, "3.8").has_value(), c.valida) << c.tasa;
    EXPECT_EQ(validar_cotizacion_sunat(marzo, "3.8", c.tasa).has_value(), c.valida) << c.tasa;
  }
  EXPECT_EQ(validar_cotizacion_sunat(marzo, "0", "3.8").error(), "Cotización SUNAT inválida para 2025-03-01");
}

TEST(Cotizaciones, LimitesYFilasDelMes) {
  EXPECT_EQ(texto_fecha(limites_del_mes(2024, 2)->ultimo), "2024-02-29");
  EXPECT_EQ(texto_fecha(limites_del_mes(2024, 12)->ultimo), "2024-12-31");
  for (auto [a, m] : {std::pair{0, 1}, {10000, 1}, {2024, 0}, {2024, 13}})
    EXPECT_EQ(limites_del_mes(a, m).error(), "Período inválido") << a << "-" << m;

  const Fecha febrero{year(2025), month(2), day(10)};
  struct Caso {
    const char* filas;
    const char* esperado;  // the dates read, or the message
  } casos[] = {
      {R"([[3,"3.7","3.8"],[1,"3.6","3.7"]])", "2025-02-01 2025-02-03"},
      {R"([[30,"3.7","3.8"]])", "Día inválido en el mes solicitado"},
      {R"([[32,"3.7","3.8"]])", "Día inválido en el mes solicitado"},
      {R"([[0,"3.7","3.8"]])", "Día inválido en el mes solicitado"},
      {R"([[3,"3.7","3.8"],[3,"3.7","3.8"]])", "Fecha repetida: 2025-02-03"},
      {R"([[3,"3.7","x"]])", "Cotización SUNAT inválida para 2025-02-03"},
      {R"([])", "No se pudo leer el calendario de SUNAT. Reintenta o importa el PDF del mes en Tipo de cambio."},
      {R"([[-1,"3.7","3.8"]])", "No se pudo leer el calendario de SUNAT. Reintenta o importa el PDF del mes en Tipo de cambio."},
      {R"([[3,3.7,"3.8"]])", "No se pudo leer el calendario de SUNAT. Reintenta o importa el PDF del mes en Tipo de cambio."},
  };
  for (const auto& c : casos) {
    const auto r = filas_del_mes(Json::parse(c.filas), febrero);
    std::string visto;
    if (r)
      for (const auto& [f, _] : *r) visto += (visto.empty() ? "" : " ") + f;
    EXPECT_EQ(r ? visto : r.error(), c.esperado) << c.filas;
  }
}

TEST(FichaRuc, CamposYValidacion) {
  const std::string ruc = "20100070970";
  struct Caso {
    const char* cuerpo;
    const char* esperado;  // "nombre|direccion" or the message
  } casos[] = {
      {R"({"ruc":"20100070970","nombre":"  ACME SAC ","direccion":" Av. Sol 1 "})", "ACME SAC|Av. Sol 1"},
      {R"({"numeroDocumento":"20100070970","razonSocial":"ACME SAC","otro":[1,2]})", "ACME SAC|"},
      {R"({"ruc":"20100070970","razon_social":"ACME SAC","direccion":null})", "ACME SAC|"},
      {R"({"ruc":"20100070970","nombre":"ACME SAC","direccion":" - "})", "ACME SAC|"},
      {R"({"ruc":"20100070970","nombre":"-"})", "La respuesta no contiene una razón social válida para el RUC."},
      {R"({"ruc":"20100070970","nombre":"   "})", "La respuesta no contiene una razón social válida para el RUC."},
      {R"({"ruc":"20999999999","nombre":"OTRA SAC"})", "La respuesta no contiene una razón social válida para el RUC."},
      {R"({"ruc":"20100070970","nombre":"A","razonSocial":"B"})", "El servicio devolvió una ficha inválida."},
      {R"({"ruc":"20100070970","nombre":"A","nombre":"B"})", "El servicio devolvió una ficha inválida."},
      {R"({"ruc":"20100070970","numeroDocumento":"20100070970","nombre":"A"})", "El servicio devolvió una ficha inválida."},
      {R"({"ruc":20100070970,"nombre":"A"})", "El servicio devolvió una ficha inválida."},
      {R"({"ruc":"20100070970"})", "El servicio devolvió una ficha inválida."},
      {R"({"ruc":"20100070970","nombre":"A","direccion":5})", "El servicio devolvió una ficha inválida."},
      {R"([{"ruc":"20100070970","nombre":"A"}])", "El servicio devolvió una ficha inválida."},
      {R"({"x":{"nombre":"B"},"ruc":"20100070970","nombre":"A"})", "A|"},
  };
  for (const auto& c : casos) {
    const auto f = leer_ficha(c.cuerpo);
    const auto r = f ? validar_ficha_ruc(*f, ruc) : std::expected<DatosRuc, std::string>(std::unexpected("El servicio devolvió una ficha inválida."));
    EXPECT_EQ(r ? r->nombre + "|" + r->direccion : r.error(), c.esperado) << c.cuerpo;
  }
  EXPECT_FALSE(leer_ficha(std::string(R"({"ruc":"20100070970","nombre":"A"})") + '\0' + "x"));
}

// The script's answers replayed in order, on a clock that only moves when the loop sleeps.
struct Replay {
  std::vector<std::optional<std::string>> respuestas;
  std::size_t llamadas = 0;
  steady_clock::time_point ahora{};
  RelojPortal reloj() {
    return {[this] { return ahora; }, [this](milliseconds d) { ahora += d; }};
  }
  Evaluar evaluar() {
    return [this](const std::string& llamada) -> std::optional<std::string> {
      EXPECT_TRUE(llamada.ends_with("\n(2025,3)")) << llamada.substr(llamada.size() - 12);
      const auto& r = respuestas[std::min(llamadas, respuestas.size() - 1)];
      ++llamadas;
      return r;
    };
  }
};

TEST(Portal, SondeoDelCalendario) {
  const std::string calendario = "No se pudo leer el calendario de SUNAT. Reintenta o importa el PDF del mes en Tipo de cambio.";
  {
    Replay r{{"null", "", R"([[3,"3.652","3.660"]])", "basura"}};
    const auto mes = leer_calendario_portal(r.evaluar(), marzo, r.ahora, r.reloj());
    ASSERT_TRUE(mes) << mes.error();
    EXPECT_EQ(mes->begin()->first, "2025-03-03");
    EXPECT_EQ(r.llamadas, 3u);
    EXPECT_EQ(r.ahora - steady_clock::time_point{}, 3 * 350ms);
  }
  {
    Replay r{{"null"}};
    EXPECT_EQ(leer_calendario_portal(r.evaluar(), marzo, r.ahora, r.reloj()).error(), calendario);
    EXPECT_LE(r.ahora - steady_clock::time_point{}, 28s);
    EXPECT_EQ(r.llamadas, 80u);
  }
  for (std::optional<std::string> malo : {std::optional<std::string>("basura"), std::optional<std::string>(R"({"a":1})"),
                                          std::optional<std::string>()}) {
    Replay r{{"null", malo}};
    EXPECT_EQ(leer_calendario_portal(r.evaluar(), marzo, r.ahora, r.reloj()).error(), calendario);
    EXPECT_EQ(r.llamadas, 2u);
  }
  Replay r{{R"([[30,"3.7","3.8"],[30,"3.7","3.8"]])"}};
  EXPECT_EQ(leer_calendario_portal(r.evaluar(), marzo, r.ahora, r.reloj()).error(), "Fecha repetida: 2025-03-30");
}

}  // namespace
}  // namespace zulk::cambios
