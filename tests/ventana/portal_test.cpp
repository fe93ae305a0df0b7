// The query-page window against the fake SUNAT's page: the month read by the calendar script,
// the window closed afterwards, and a screenshot kept.
#include <thread>

#include "comun/sunat_falso.hpp"
#include "entorno.hpp"
#include "ventana/portal.hpp"

namespace zulk::pruebas {
namespace {

// The year and month in the class are fixed to March 2025 and must match the date the test asks
// for; day 2 gives _2025_3_2.
std::string celda(int dia, const char* compra, const char* venta) {
  return "<td class=\"calendar-day current _2025_3_" + std::to_string(dia) + "\"><div>" + std::to_string(dia) +
         "</div><div>Compra " + compra + "</div><div>Venta " + venta + "</div></td>";
}

// Finds the window by the prefix of its widget name, or returns null if none is open. Only the
// list is freed, since the widgets belong to GTK.
GtkWidget* ventana_tc() {
  GList* todas = gtk_window_list_toplevels();
  GtkWidget* hallada = nullptr;
  for (GList* l = todas; l; l = l->next)
    if (g_str_has_prefix(gtk_widget_get_name(GTK_WIDGET(l->data)), "tc-")) hallada = GTK_WIDGET(l->data);
  g_list_free(todas);
  return hallada;
}

TEST(PortalSunat, LeeElMesYCierraSuVentana) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display: run under xvfb-run";
  // Only days 1 and 2 should be read: the 28 lacks the current class and day 3 has no prices yet,
  // hence the two entries expected below.
  const std::string pagina = "<!doctype html><html><body><table><tr><td class=\"calendar-day\">28</td>" +
                             celda(1, "3.650", "3.660") + celda(2, "3.651", "3.661") +
                             "<td class=\"calendar-day current _2025_3_3\">3</td></tr></table></body></html>";
  nlohmann::json respuesta = {{"estado", 200}, {"cuerpo", pagina}, {"cabeceras", {{"content-type", "text/html; charset=utf-8"}}}};
  nlohmann::json escenario;
  escenario["GET /cl-at-ittipcam/tcS01Alias"] = nlohmann::json::array({respuesta});
  SunatFalso sunat(escenario);
  auto portal = ventana::portal_de_escritorio(sunat.url() + "/cl-at-ittipcam/tcS01Alias");
  std::optional<std::expected<cambios::CotizacionesMes, std::string>> mes;
  // Both start at the opposite of what is expected, so the checks pass only if the window was
  // really seen.
  bool abierta = false, foco = true;
  // The query blocks until it has a result, so it runs on another thread while this one keeps the
  // main loop turning.
  std::thread t([&] { mes = portal->consultar(cambios::Fecha{std::chrono::year(2025), std::chrono::month(3), std::chrono::day(1)}); });
  ASSERT_TRUE(esperar([&] {
    if (GtkWidget* v = ventana_tc()) {
      abierta = true;
      foco = gtk_window_get_accept_focus(GTK_WINDOW(v));
    }
    return mes.has_value();
  }, 40000));
  t.join();
  // The outer optional is known to be filled by now; this tests the expected inside it.
  ASSERT_TRUE(*mes) << mes->error();
  ASSERT_EQ((*mes)->size(), 2u);
  EXPECT_EQ((*mes)->at("2025-03-02").venta, "3.661");
  EXPECT_TRUE(abierta);
  EXPECT_FALSE(foco);
  dejar_correr(200);
  EXPECT_EQ(ventana_tc(), nullptr);
}

}  // namespace
}  // namespace zulk::pruebas
