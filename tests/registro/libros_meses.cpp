// The books of several months in one call agree with the one-month commands, month by month,
// in each of the three forms; bad month lists and foreign companies are refused.
#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {
namespace {

class LibrosMeses : public PruebaRegistro {
 protected:
  void SetUp() override {
    PruebaRegistro::SetUp();
    if (HasFatalFailure()) return;
    numero(solicitud(nuevo_id(), "2024-01-15", claves["01"], {linea("1011", "80.00", "0.00"), linea("7011", "0.00", "80.00")}), 1);
    numero(solicitud(nuevo_id(), "2024-03-02", claves["02"], {linea("6011", "30.00", "0.00"), linea("1011", "0.00", "30.00")}), 3);
    numero(solicitud(nuevo_id(), "2024-03-09", claves["01"], {linea("1011", "12.50", "0.00"), linea("7011", "0.00", "12.50")}), 3);
  }

  Json meses(Json lista, Json cuenta, std::optional<bool> solo_balances = std::nullopt) {
    Json a = {{"ruc", ruc}, {"ejercicio", 2024}, {"meses", std::move(lista)}, {"cuenta", std::move(cuenta)}};
    if (solo_balances) a["soloBalances"] = *solo_balances;
    return admin().ok("libros_meses", a);
  }
  Json un_mes(const std::string& comando, int mes, const std::string& cuenta = "") {
    Json a = {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}};
    if (!cuenta.empty()) a["cuenta"] = cuenta;
    return admin().ok(comando, a);
  }
};

TEST_F(LibrosMeses, CadaFormaCoincideConLasConsultasDeUnMes) {
  struct Caso {
    const char* nombre;
    Json cuenta;
    std::optional<bool> solo_balances;
    std::vector<std::string> claves;
  };
  const Caso casos[] = {
      {"diario", nullptr, std::nullopt, {"balance", "comprobantes", "mes"}},
      {"diario con soloBalances false", nullptr, false, {"balance", "comprobantes", "mes"}},
      {"mayor", "1011", std::nullopt, {"mayor", "mes"}},
      {"balances", nullptr, true, {"balance", "mes"}},
      {"balances aunque haya cuenta", "1011", true, {"balance", "mes"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // Unsorted with a repeat: one entry per distinct month, ascending.
    const Json r = meses({3, 1, 2, 3}, caso.cuenta, caso.solo_balances);
    ASSERT_TRUE(r.is_array());
    ASSERT_EQ(r.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const Json& corte = r[i];
      const int mes = i + 1;
      EXPECT_EQ(corte["mes"], mes);
      std::vector<std::string> claves;
      for (const auto& [k, v] : corte.items()) claves.push_back(k);
      EXPECT_EQ(claves, caso.claves) << mes;
      if (corte.contains("comprobantes")) {
        const Json diario = Json::parse(un_mes("consulta_diario", mes).get<std::string>());
        EXPECT_EQ(corte["comprobantes"], diario["comprobantes"]) << mes;
      }
      if (corte.contains("balance")) {
        EXPECT_EQ(corte["balance"], un_mes("balance_comprobacion", mes)) << mes;
      }
      if (corte.contains("mayor")) {
        EXPECT_EQ(corte["mayor"], un_mes("consulta_mayor", mes, "1011")) << mes;
      }
    }
  }
  // The fixture shows through: two vouchers in March, none in February, March opens at 80.00.
  const Json r = meses({1, 2, 3}, nullptr);
  EXPECT_EQ(r[1]["comprobantes"], Json::array());
  EXPECT_EQ(r[2]["comprobantes"].size(), 2u);
  EXPECT_EQ(r[2]["balance"]["totales"]["debe"], "42.50");
  EXPECT_EQ(meses({3}, "1011")[0]["mayor"]["inicial"], "80.00");
}

TEST_F(LibrosMeses, MesesYEjercicioInvalidosSeRechazan) {
  const std::string invalidos = "Selecciona meses válidos del ejercicio.";
  struct Caso {
    const char* nombre;
    int ejercicio;
    Json meses;
  };
  const Caso casos[] = {
      {"sin meses", 2024, Json::array()},
      {"trece meses contando repetidos", 2024, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12}},
      {"mes cero", 2024, {1, 0}},
      {"mes trece", 2024, {13}},
      {"ejercicio cero", 0, {1}},
      {"ejercicio 10000", 10000, {1}},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(mensaje(admin(), "libros_meses", {{"ruc", ruc}, {"ejercicio", caso.ejercicio}, {"meses", caso.meses}, {"cuenta", nullptr}}),
              invalidos)
        << caso.nombre;
  }
  // Twelve entries that are one month once repeats are dropped still count as a valid list.
  EXPECT_EQ(meses(Json(std::vector<int>(12, 2)), nullptr).size(), 1u);

  EXPECT_EQ(mensaje(admin(), "libros_meses", {{"ruc", "20999999999"}, {"ejercicio", 2024}, {"meses", Json::array({1})}, {"cuenta", nullptr}}),
            "Sin acceso a esta empresa");
  Equipo fuera;
  hacer_servidor(fuera);
  EXPECT_EQ(mensaje(fuera, "libros_meses", {{"ruc", ruc}, {"ejercicio", 2024}, {"meses", Json::array({1})}}), "Inicia sesión");
}

}  // namespace
}  // namespace zulk::pruebas
