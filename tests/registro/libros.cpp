// The journal, the ledger and the trial balance read back generated vouchers and agree with
// each other; their period checks and edge cases.
#include <map>

#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {
namespace {

// Amount text in cents, so that sums never pass through a float.
long long centimos(const Json& texto) {
  const std::string t = texto.get<std::string>();
  const auto punto = t.find('.');
  const bool negativo = t[0] == '-';
  const long long entero = std::stoll(t.substr(negativo ? 1 : 0, punto - (negativo ? 1 : 0)));
  const long long fraccion = punto == std::string::npos ? 0 : std::stoll((t.substr(punto + 1) + "00").substr(0, 2));
  return (negativo ? -1 : 1) * (entero * 100 + fraccion);
}

std::string texto(long long c) {
  const long long a = c < 0 ? -c : c;
  const std::string f = std::to_string(a % 100);
  return std::string(c < 0 ? "-" : "") + std::to_string(a / 100) + "." + (f.size() < 2 ? "0" : "") + f;
}

class Libros : public PruebaRegistro {
 protected:
  Json diario(int mes) {
    const Json r = admin().ok("consulta_diario", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}});
    EXPECT_TRUE(r.is_string());
    return Json::parse(r.get<std::string>());
  }
  Json mayor(int mes, const std::string& cuenta) {
    return admin().ok("consulta_mayor", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}, {"cuenta", cuenta}});
  }
  Json balance(int mes) { return admin().ok("balance_comprobacion", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}}); }
};

TEST_F(Libros, DiarioMayorYBalanceConcuerdan) {
  const char* cuentas[] = {"1011", "1041", "4212", "6011", "7011"};
  // A fixed pseudo-random sequence: the same data on every run.
  unsigned semilla = 7;
  auto siguiente = [&] { return semilla = semilla * 1103515245u + 12345u; };
  for (int mes = 1; mes <= 3; ++mes)
    for (int i = 0; i < 20; ++i) {
      const long long a = 100 + siguiente() % 99900, b = 1 + siguiente() % 5000;
      const std::string d1 = cuentas[siguiente() % 5], d2 = cuentas[siguiente() % 5], h = cuentas[siguiente() % 5];
      const std::string fecha = "2024-0" + std::to_string(mes) + "-" + std::to_string(10 + i % 15);
      numero(solicitud(nuevo_id(), fecha, claves[i % 2 ? "02" : "01"],
                       {linea(d1, texto(a), "0.00"), linea(d2, texto(b), "0.00"), linea(h, "0.00", texto(a + b))}),
             mes);
    }
  std::map<std::string, long long> saldo;  // closing balances built from the journals
  for (int mes = 1; mes <= 3; ++mes) {
    const Json d = diario(mes);
    ASSERT_EQ(d["comprobantes"].size(), 20u);
    std::map<std::string, std::pair<long long, long long>> movimiento;
    for (const auto& c : d["comprobantes"])
      for (const auto& l : c["lineas"]) {
        movimiento[l["cuenta"]].first += centimos(l["debe"]);
        movimiento[l["cuenta"]].second += centimos(l["haber"]);
      }
    const Json b = balance(mes);
    long long total_debe = 0;
    for (const char* cuenta : cuentas) {
      const Json m = mayor(mes, cuenta);
      EXPECT_EQ(centimos(m["inicial"]), saldo[cuenta]) << cuenta << " " << mes;
      EXPECT_EQ(centimos(m["debe"]), movimiento[cuenta].first) << cuenta << " " << mes;
      EXPECT_EQ(centimos(m["haber"]), movimiento[cuenta].second) << cuenta << " " << mes;
      saldo[cuenta] += movimiento[cuenta].first - movimiento[cuenta].second;
      EXPECT_EQ(centimos(m["final"]), saldo[cuenta]) << cuenta << " " << mes;
      if (!m["movimientos"].empty()) {
        EXPECT_EQ(m["movimientos"].back()["saldo"], m["final"]);
      }
      for (const auto& fila : b["cuentas"])
        if (fila["cuenta"] == cuenta) {
          EXPECT_EQ(centimos(fila["final_deudor"]) - centimos(fila["final_acreedor"]), saldo[cuenta]) << cuenta;
          EXPECT_EQ(centimos(fila["debe"]), movimiento[cuenta].first) << cuenta;
        }
      total_debe += movimiento[cuenta].first;
    }
    EXPECT_EQ(centimos(b["totales"]["debe"]), total_debe);
    EXPECT_EQ(b["totales"]["debe"], b["totales"]["haber"]);
  }
}

TEST_F(Libros, OrdenDelDiarioPorEtiquetaAntesQueNumero) {
  auto asiento = [&](const std::string& codigo, const std::string& fecha) {
    return numero(solicitud(nuevo_id(), fecha, claves[codigo],
                            {linea("1011", "1.00", "0.00"), linea("7011", "0.00", "1.00")}));
  };
  for (int i = 0; i < 4; ++i) asiento("01", "2024-03-01");
  EXPECT_EQ(asiento("02", "2024-03-05"), 1);
  EXPECT_EQ(asiento("01", "2024-03-05"), 5);
  const Json d = diario(3);
  const Json& c = d["comprobantes"];
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[4]["numero"], 5);
  EXPECT_EQ(c[4]["etiquetaSubdiario"], "01 - Caja");
  EXPECT_EQ(c[5]["etiquetaSubdiario"], "02 - Bancos");
  EXPECT_EQ(d["cerradoSire"], false);
  EXPECT_EQ(c[0]["vinculoPosterior"], false);
  const Json m = mayor(3, "1011");
  EXPECT_EQ(m["movimientos"][4]["etiquetaSubdiario"], "01 - Caja");
  EXPECT_EQ(m["movimientos"][5]["saldo"], "6.00");
}

TEST_F(Libros, CasosDeBorde) {
  // A balance of December does not open January of the next year.
  admin().ok("abrir_periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 12}});
  admin().ok("abrir_periodo", {{"ruc", ruc}, {"ejercicio", 2025}, {"mes", 1}});
  EXPECT_TRUE(contabilizar(admin(), solicitud(nuevo_id(), "2024-12-31", claves["01"],
                                              {linea("1011", "9.00", "0.00"), linea("7011", "0.00", "9.00")}),
                           12)
                  .ok);
  const Json enero = admin().ok("consulta_mayor", {{"ruc", ruc}, {"ejercicio", 2025}, {"mes", 1}, {"cuenta", "1011"}});
  EXPECT_EQ(enero["inicial"], "0.00");
  const Json vacio = mayor(1, "1011");
  for (const char* k : {"inicial", "debe", "haber", "final"}) EXPECT_EQ(vacio[k], "0.00") << k;
  EXPECT_EQ(vacio["movimientos"], Json::array());
  EXPECT_EQ(vacio["moneda"], "PEN");

  const Json nuevo = balance(3);
  EXPECT_GT(nuevo["cuentas"].size(), 20u);
  for (const auto& fila : nuevo["cuentas"])
    for (const char* k : {"inicial_deudor", "inicial_acreedor", "debe", "haber", "final_deudor", "final_acreedor"})
      EXPECT_EQ(fila[k], "0.00") << fila.dump();
  EXPECT_EQ(nuevo["totales"]["final_acreedor"], "0.00");

  // Opening −50.00, debit 20.00: a credit balance on both sides of the month.
  numero(solicitud(nuevo_id(), "2024-02-01", claves["01"], {linea("1011", "50.00", "0.00"), linea("4212", "0.00", "50.00")}), 2);
  numero(solicitud(nuevo_id(), "2024-03-01", claves["01"], {linea("4212", "20.00", "0.00"), linea("1011", "0.00", "20.00")}));
  for (const auto& fila : balance(3)["cuentas"])
    if (fila["cuenta"] == "4212") {
      EXPECT_EQ(fila, Json::parse(R"({"cuenta":"4212","descripcion":"Facturas","inicial_deudor":"0.00",
        "inicial_acreedor":"50.00","debe":"20.00","haber":"0.00","final_deudor":"0.00","final_acreedor":"30.00"})"));
    }

  for (const char* comando : {"consulta_mayor", "balance_comprobacion"})
    EXPECT_EQ(mensaje(admin(), comando, {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 13}, {"cuenta", "1011"}}),
              "Período inválido")
        << comando;
  const Json trece = diario(13);
  EXPECT_EQ(trece["comprobantes"], Json::array());
  EXPECT_EQ(mensaje(admin(), "consulta_diario", {{"ruc", "20999999999"}, {"ejercicio", 2024}, {"mes", 3}}),
            "Sin acceso a esta empresa");
}

}  // namespace
}  // namespace zulk::pruebas
