// The period package's data in one call: which keys come with which arguments, what each key
// holds, the order of its refusals, and one snapshot while other workstations post.
#include <atomic>
#include <iostream>
#include <thread>

#include "documentos/entorno_documentos.hpp"
#include "registro/paquete_periodo.hpp"

namespace zulk::pruebas {
namespace {

// A decimal text such as "-12.50" in cents.
long long centimos(const std::string& texto) {
  const auto punto = texto.find('.');
  const bool negativo = !texto.empty() && texto[0] == '-';
  const std::string entero = texto.substr(negativo ? 1 : 0, punto - (negativo ? 1 : 0));
  const std::string decimales = punto == std::string::npos ? "00" : (texto.substr(punto + 1) + "00").substr(0, 2);
  const long long v = std::stoll(entero.empty() ? "0" : entero) * 100 + std::stoll(decimales);
  return negativo ? -v : v;
}

class ReportesPeriodo : public PruebaDocumentos {
 protected:
  void SetUp() override {
    PruebaDocumentos::SetUp();
    if (HasFatalFailure()) return;
    numero(solicitud(nuevo_id(), "2024-01-15", claves["01"], {linea("1011", "80.00", "0.00"), linea("7011", "0.00", "80.00")}), 1);
    numero(solicitud(nuevo_id(), "2024-03-02", claves["02"], {linea("6011", "30.00", "0.00"), linea("1011", "0.00", "30.00")}), 3);
    compra = nuevo_id();
    Json datos = asiento(factura("F001", "123"));
    datos["id"] = compra;
    numero(datos, 3);
  }

  Json reportes(Json argumentos, Equipo* e = nullptr) {
    Json a = {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"referencias", false}};
    a.update(argumentos);
    return (e ? *e : admin()).ok("reportes_periodo", a);
  }
  Json un_mes(const std::string& comando, int mes) {
    return admin().ok(comando, {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}});
  }

  Json reportes_paquete(Json argumentos) {
    Json a = {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"referencias", false}};
    a.update(argumentos);
    return admin().ok("abrir_paquete", a);
  }

  std::string compra;  // the voucher of March that books a purchase
};

TEST_F(ReportesPeriodo, LasClavesSiguenAMesesYSoloBalances) {
  struct Caso {
    const char* nombre;
    Json argumentos;
    std::vector<std::string> claves;
  };
  const std::vector<std::string> cuatro = {"balance", "comprobantes", "fuente", "referencias"};
  const Caso casos[] = {
      {"sin meses", Json::object(), cuatro},
      {"meses null", {{"meses", nullptr}, {"soloBalances", true}}, cuatro},
      {"balances", {{"meses", {3, 1}}, {"soloBalances", true}}, {"balance", "balances", "comprobantes", "fuente", "referencias"}},
      {"libros sin soloBalances", {{"meses", {3, 1}}}, {"balance", "comprobantes", "fuente", "libros", "referencias"}},
      {"libros con soloBalances false", {{"meses", {3, 1}}, {"soloBalances", false}},
       {"balance", "comprobantes", "fuente", "libros", "referencias"}},
  };
  const Json diario = Json::parse(un_mes("consulta_diario", 3).get<std::string>());
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const Json r = reportes(caso.argumentos);
    std::vector<std::string> claves;
    for (const auto& [k, v] : r.items()) claves.push_back(k);
    EXPECT_EQ(claves, caso.claves);
    EXPECT_EQ(r["comprobantes"], diario["comprobantes"]);
    EXPECT_EQ(r["balance"], un_mes("balance_comprobacion", 3));
    EXPECT_EQ(r["fuente"], un_mes("estados_financieros", 3));
    EXPECT_EQ(r["referencias"], Json::array());
    // The month on screen stays in `meses` when asked for: listed like any other.
    for (const char* lista : {"libros", "balances"}) {
      if (!r.contains(lista)) continue;
      const Json esperado = admin().ok("libros_meses", {{"ruc", ruc},
                                                        {"ejercicio", 2024},
                                                        {"meses", {1, 3}},
                                                        {"cuenta", nullptr},
                                                        {"soloBalances", std::string(lista) == "balances"}});
      EXPECT_EQ(r[lista], esperado);
    }
  }
  EXPECT_EQ(reportes({{"meses", {3, 1}}})["libros"][1]["comprobantes"], diario["comprobantes"]);
}

TEST_F(ReportesPeriodo, ReferenciasSoloCuandoElMesTieneComprobantes) {
  const Json marzo = reportes({{"referencias", true}})["referencias"];
  ASSERT_EQ(marzo.size(), 1u) << marzo.dump();
  EXPECT_EQ(marzo[0]["asiento"], compra);
  EXPECT_EQ(marzo[0]["documento"], "123");
  // February has no voucher; April was never opened and still answers, with the chart's balance.
  EXPECT_EQ(reportes({{"mes", 2}, {"referencias", true}})["referencias"], Json::array());
  const Json abril = reportes({{"mes", 7}, {"referencias", true}});
  EXPECT_EQ(abril["comprobantes"], Json::array());
  EXPECT_EQ(abril["referencias"], Json::array());
  EXPECT_EQ(abril["balance"], un_mes("balance_comprobacion", 7));
}

TEST_F(ReportesPeriodo, RechazosEnSuOrden) {
  const std::string invalidos = "Selecciona meses válidos del ejercicio.";
  struct Caso {
    const char* nombre;
    Json argumentos;
    std::string mensaje;
  };
  const Caso casos[] = {
      {"meses vacío", {{"meses", Json::array()}}, invalidos},
      {"mes trece", {{"meses", {1, 13}}, {"soloBalances", true}}, invalidos},
      // The month statement runs first: a year 0 fails there, before the list is looked at.
      {"ejercicio cero", {{"ejercicio", 0}, {"meses", Json::array()}}, "Período inválido"},
      {"mes cero", {{"mes", 0}}, "Período inválido"},
      {"empresa ajena", {{"ruc", "20999999999"}, {"meses", Json::array()}}, "Sin acceso a esta empresa"},
  };
  for (const auto& caso : casos) {
    Json a = {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"referencias", true}};
    a.update(caso.argumentos);
    EXPECT_EQ(mensaje(admin(), "reportes_periodo", a), caso.mensaje) << caso.nombre;
    // The package read month by month always has months, and keeps the same checks in the same order.
    if (a.contains("meses")) {
      EXPECT_EQ(mensaje(admin(), "abrir_paquete", a), caso.mensaje) << caso.nombre << ", month by month";
    }
  }
  auto ana = estacion("ana", "asistente");
  EXPECT_EQ(mensaje(*ana, "reportes_periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"referencias", true}}),
            "Sin acceso a esta empresa");
  Equipo fuera;
  hacer_servidor(fuera);
  EXPECT_EQ(mensaje(fuera, "reportes_periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"referencias", false}}),
            "Inicia sesión");
}

// The package month by month: the working month at the opening, then each month from the same
// snapshot, whatever is posted meanwhile.
TEST_F(ReportesPeriodo, PaqueteMesAMesDeUnaInstantanea) {
  const Json abierto = reportes_paquete({{"meses", {3, 1, 3}}});
  const Json solo = reportes(Json::object());
  for (const char* clave : {"comprobantes", "balance", "fuente", "referencias"}) EXPECT_EQ(abierto[clave], solo[clave]) << clave;
  EXPECT_EQ(abierto["meses"], Json({1, 3}));
  const std::string id = abierto["paquete"];
  const Json esperado = admin().ok("libros_meses", {{"ruc", ruc}, {"ejercicio", 2024}, {"meses", {1, 3}}, {"cuenta", nullptr}});
  // A voucher posted into March after the opening is not in the package's March.
  numero(solicitud(nuevo_id(), "2024-03-25", claves["01"], {linea("1011", "9.00", "0.00"), linea("7011", "0.00", "9.00")}), 3);
  EXPECT_EQ(admin().ok("mes_paquete", {{"paquete", id}, {"mes", 3}}), esperado[1]);
  EXPECT_EQ(admin().ok("mes_paquete", {{"paquete", id}, {"mes", 1}}), esperado[0]);
  // A month read again is the same reply, kept by the snapshot or not.
  const std::string primera = admin().llamar("mes_paquete", {{"paquete", id}, {"mes", 3}}).valor;
  EXPECT_EQ(admin().llamar("mes_paquete", {{"paquete", id}, {"mes", 3}}).valor, primera);
  EXPECT_EQ(Json::parse(primera), esperado[1]);
  EXPECT_EQ(admin().ok("cerrar_paquete", {{"paquete", id}}), Json());
  EXPECT_EQ(mensaje(admin(), "mes_paquete", {{"paquete", id}, {"mes", 3}}), registro::paquete_cerrado);
  // Closing twice loses nothing; a new package sees the new voucher.
  EXPECT_EQ(admin().ok("cerrar_paquete", {{"paquete", id}}), Json());
  const Json nuevo = reportes_paquete({{"meses", {3}}});
  EXPECT_EQ(admin().ok("mes_paquete", {{"paquete", nuevo["paquete"]}, {"mes", 3}})["comprobantes"].size(),
            esperado[1]["comprobantes"].size() + 1);
}

// The month calls of a package: its months only, its session only.
TEST_F(ReportesPeriodo, PaqueteRechazosDeSusMeses) {
  const std::string invalidos = "Selecciona meses válidos del ejercicio.";
  const std::string id = reportes_paquete({{"meses", {1}}})["paquete"];
  EXPECT_EQ(mensaje(admin(), "mes_paquete", {{"paquete", id}, {"mes", 2}}), invalidos);
  EXPECT_EQ(mensaje(admin(), "mes_paquete", {{"paquete", "0123"}, {"mes", 1}}), registro::paquete_cerrado);
  // Another session never continues it, even knowing its id.
  auto ana = estacion("ana", "jefe");
  EXPECT_EQ(mensaje(*ana, "mes_paquete", {{"paquete", id}, {"mes", 1}}), registro::paquete_cerrado);
  Equipo fuera;
  hacer_servidor(fuera);
  EXPECT_EQ(mensaje(fuera, "mes_paquete", {{"paquete", id}, {"mes", 1}}), "Inicia sesión");
  // The session's next package replaces it and gives its connection back.
  const std::string otro = reportes_paquete({{"meses", {1}}})["paquete"];
  EXPECT_EQ(mensaje(admin(), "mes_paquete", {{"paquete", id}, {"mes", 1}}), registro::paquete_cerrado);
  EXPECT_EQ(admin().ok("mes_paquete", {{"paquete", otro}, {"mes", 1}})["mes"], 1);
}

// Every reply's journal, trial balance, statements' source and per-month books are one state of
// the books although eight other sessions keep posting into the month.
TEST_F(ReportesPeriodo, UnaSolaInstantaneaMientrasOtrosContabilizan) {
  constexpr int hilos = 8, por_hilo = 12;
  std::vector<std::unique_ptr<Equipo>> estaciones;
  for (int i = 0; i < hilos; ++i) estaciones.push_back(estacion("jefe" + std::to_string(i), "jefe"));
  std::atomic<int> terminados = 0, contabilizados = 0;
  std::vector<std::thread> trabajo;
  for (int i = 0; i < hilos; ++i)
    trabajo.emplace_back([&, i] {
      for (int j = 0; j < por_hilo; ++j) {
        const std::string importe = std::to_string(1 + (i * 7 + j) % 50) + ".25";
        auto c = contabilizar(*estaciones[i], solicitud(nuevo_id(), "2024-03-20", claves["01"],
                                                        {linea("1011", importe, "0.00"), linea("7011", "0.00", importe)}));
        if (c.ok) ++contabilizados;
      }
      ++terminados;
    });
  std::vector<std::string> fallos;
  int lecturas = 0, distintas = 0;
  long long anterior = -1;
  while (fallos.empty() && (terminados < hilos || lecturas < 3)) {
    const Json r = reportes({{"meses", {2, 3}}});
    ++lecturas;
    long long diario = 0;
    for (const auto& c : r["comprobantes"])
      for (const auto& l : c["lineas"]) diario += centimos(l["debe"].get<std::string>());
    long long fuente = 0;
    for (const auto& cuenta : r["fuente"]["cuentas"])
      for (const auto& m : cuenta["meses"])
        if (m["anio"] == 2024 && m["mes"] == 3) fuente += centimos(m["debe"].get<std::string>());
    const std::string lectura = "reading " + std::to_string(lecturas) + ": ";
    if (centimos(r["balance"]["totales"]["debe"].get<std::string>()) != diario) fallos.push_back(lectura + "balance");
    if (fuente != diario) fallos.push_back(lectura + "fuente");
    if (r["libros"][1]["comprobantes"] != r["comprobantes"]) fallos.push_back(lectura + "libros");
    if (r["libros"][1]["balance"] != r["balance"]) fallos.push_back(lectura + "balance de libros");
    if (diario != anterior) ++distintas;
    anterior = diario;
  }
  for (auto& t : trabajo) t.join();
  EXPECT_EQ(fallos, std::vector<std::string>());
  EXPECT_EQ(contabilizados.load(), hilos * por_hilo);
  // The readings did see the month grow: the check ran against real posting.
  EXPECT_GT(distintas, 1) << lecturas << " readings";
  std::cout << lecturas << " readings, " << distintas << " states\n";
}

}  // namespace
}  // namespace zulk::pruebas
