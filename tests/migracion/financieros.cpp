// Financial-statement layouts of a year: which are accepted, which are left out with a
// warning, and the reference completed with the year's movements.
#include "migracion/financieros.hpp"

#include <gtest/gtest.h>

#include "migracion/ayudas.hpp"
#include "migracion/escritor_json.hpp"
#include "migracion/json_datos.hpp"

namespace zulk::migracion {
namespace {

namespace fs = std::filesystem;
using namespace pruebas;

std::vector<RubroPrueba> balance() {
  return {{"Activo  corriente", "10,12"},
          {"ACTIVO NO CORRIENTE", "33"},
          {"pasivo corriente", "40, 42"},
          {"Pasivo no Corriente", "45"},
          {" Patrimonio ", "50"}};
}

// The layout keys kept for the year, or "-" when the year has no reference.
std::string formatos(const std::map<std::string, std::vector<RubroPrueba>>& tablas) {
  CarpetaTemporal c;
  for (const auto& [archivo, filas] : tablas) tabla_formato(filas).escribir(c.ruta / archivo);
  CopiaMastercont copia;
  leer_formatos_financieros(c.ruta, 2023, copia);
  const auto r = copia.referencias.find(2023);
  if (r == copia.referencias.end()) return "-";
  std::string t;
  for (const auto& [clave, rubros] : r->second.formatos) t += clave + "(" + std::to_string(rubros.size()) + ") ";
  return t + std::to_string(r->second.avisos.size()) + " avisos";
}

TEST(Financieros, SinTablasNoHayReferencia) {
  CarpetaTemporal c;
  CopiaMastercont copia;
  leer_formatos_financieros(c.ruta, 2023, copia);
  EXPECT_TRUE(copia.referencias.empty());
  EXPECT_EQ(hallazgo(copia.avisos, "Formato financiero de origen no disponible"),
            "3: 2023 · CBALANCE.DBF ausente, incompleto o incompatible | 2023 · CGGPPN.DBF ausente, incompleto o "
            "incompatible | 2023 · CGGPPF.DBF ausente, incompleto o incompatible");
}

TEST(Financieros, ReglasDelBalance) {
  const auto con = [](auto cambio) {
    auto b = balance();
    cambio(b);
    return formatos({{"CBALANCE.DBF", b}});
  };
  EXPECT_EQ(formatos({{"CBALANCE.DBF", balance()}}), "balance(5) 2 avisos");
  EXPECT_EQ(con([](auto& b) { b.push_back({"TOTAL ACTIVO", ""}); }), "-");
  EXPECT_EQ(con([](auto& b) { b.push_back({"PATRIMONIO", "59"}); }), "-");
  EXPECT_EQ(con([](auto& b) { b.pop_back(); }), "-");
  EXPECT_EQ(con([](auto& b) { for (auto& r : b) r.cuentas.clear(); }), "-");
  EXPECT_EQ(con([](auto& b) { b.push_back({"TOTAL ACTIVO", "", true}); }), "balance(5) 2 avisos");  // deleted
  EXPECT_EQ(con([](auto& b) { b[0].detalle = ""; }), "-");
}

TEST(Financieros, ReglasDePrefijos) {
  const std::pair<std::string, std::string> casos[] = {
      {"10, 12,,14", "naturaleza(1) 2 avisos"}, {"10,10", "naturaleza(1) 2 avisos"},
      {"10,101", "-"},                          {"1A", "-"},
      {"123456789", "-"},                       {"12345678", "naturaleza(1) 2 avisos"},
  };
  for (const auto& [cuentas, esperado] : casos)
    EXPECT_EQ(formatos({{"CGGPPN.DBF", {{"Ventas", cuentas}}}}), esperado) << cuentas;
  EXPECT_EQ(formatos({{"CGGPPN.DBF", {{"Ventas", "12"}, {"Costo", "1"}}}}), "-");
  // Lines without accounts are skipped whatever their title; accounts without a title refuse.
  EXPECT_EQ(formatos({{"CGGPPF.DBF", {{"", ""}, {"TITULO", ""}, {"Ventas", "70"}}}}), "funcion(1) 2 avisos");
  EXPECT_EQ(formatos({{"CGGPPF.DBF", {{"", "70"}}}}), "-");

  std::vector<RubroPrueba> lineas;
  for (int i = 0; i < 256; ++i) lineas.push_back({"Línea " + std::to_string(i), std::to_string(10000 + i)});
  EXPECT_EQ(formatos({{"CGGPPN.DBF", lineas}}), "naturaleza(256) 2 avisos");
  lineas.push_back({"Una más", "20000"});
  EXPECT_EQ(formatos({{"CGGPPN.DBF", lineas}}), "-");

  const auto con_prefijos = [](int n) {
    std::vector<RubroPrueba> r;
    for (int i = 0; i < n; i += 4) {
      std::string cuentas;
      for (int k = i; k < std::min(n, i + 4); ++k) cuentas += (k > i ? "," : "") + std::to_string(100000 + k);
      r.push_back({"Línea", cuentas});
    }
    return r;
  };
  EXPECT_EQ(formatos({{"CGGPPN.DBF", con_prefijos(1024)}}), "naturaleza(256) 2 avisos");
  EXPECT_EQ(formatos({{"CGGPPN.DBF", con_prefijos(1025)}}), "-");
}

TEST(Financieros, LaReferenciaSeCompletaConLosMovimientos) {
  DatosMigracion d;
  d.cuentas = {{"1011", "Caja"}, {"7011", "Ventas"}, {"4212", "Proveedores"}};
  Referencia r;
  r.ejercicio = 2023;
  r.formatos["balance"] = {};
  r.formatos["funcion"] = {};
  r.nombres = {{"1011", "Caja del año"}, {"4212", "Sin movimiento"}};
  r.hojas = {{"1011", "1"}, {"4212", "1"}};
  d.referencias[2023] = r;
  const auto linea = [](std::string cuenta, std::int64_t debe, std::int64_t haber) {
    return Linea{.cuenta = std::move(cuenta), .debe = debe, .haber = haber};
  };
  d.asientos = {{.ejercicio = 2023, .mes = 3, .lineas = {linea("1011", 50, 0), linea("7011", 0, 50)}},
                {.ejercicio = 2023, .mes = 3, .lineas = {linea("1011", 70, 0), linea("7011", 0, 70)}},
                {.ejercicio = 2024, .mes = 3, .lineas = {linea("1011", 1, 0)}},
                {.ejercicio = 2023, .mes = 11, .lineas = {linea("9999", 1, 0)}}};
  d.pendientes = {{.ejercicio = 2023, .mes = 3}, {.ejercicio = 2023, .mes = 3}, {.ejercicio = 2024, .mes = 1}};
  ASSERT_TRUE(completar_referencias(d));
  std::string texto;
  {
    SalidaTexto s(texto);
    EscritorJson j(s);
    escribir_referencia(j, d.referencias[2023]);
  }
  EXPECT_EQ(texto,
            R"({"ejercicio":2023,"formatos":{"balance":[],"funcion":[]},)"
            R"("meses":{"3":{"1011":["120","0"],"7011":["0","120"]},"11":{"9999":["1","0"]}},)"
            R"("nombres":{"1011":"Caja del año","7011":"Ventas"},"hojas":{"1011":"1"},"pendientes":{"3":2},"avisos":[]})");
  EXPECT_EQ(resumen_de_referencia(d.referencias[2023]), "2023 · balance, función · 2 cuentas con movimientos");

  d.asientos.push_back({.ejercicio = 2023, .mes = 3, .lineas = {linea("1011", INT64_MAX, 0)}});
  EXPECT_EQ(completar_referencias(d).error(), "Saldo fuera de rango");
}

}  // namespace
}  // namespace zulk::migracion
