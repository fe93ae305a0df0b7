// The window and the page it shows: the window's settings, the scheme and its policy headers,
// a screenshot that tells a drawn page from a blank one.
#include "plataforma/pagina.hpp"

#include <cairo.h>

#include "entorno.hpp"
#include "ventana/marco.hpp"

namespace zulk::pruebas {
namespace {

using VentanaPrincipal = ConVentana;

TEST_F(VentanaPrincipal, AbreConElTituloElTamanoYSinMarcoDelSistema) {
  auto& e = abrir();
  dejar_correr(200);
  EXPECT_STREQ(gtk_window_get_title(e.ventana()), "Zulk · Contabilidad");
  EXPECT_STREQ(gtk_window_get_role(e.ventana()), "main");
  EXPECT_FALSE(gtk_window_get_decorated(e.ventana()));
  EXPECT_TRUE(gtk_window_get_resizable(e.ventana()));
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(e.ventana())));
  int ancho = 0, alto = 0;
  gtk_window_get_size(e.ventana(), &ancho, &alto);
  EXPECT_EQ(ancho, 1120);
  EXPECT_EQ(alto, 820);
  EXPECT_STREQ(webkit_web_view_get_uri(e.vista()), "zulk://app/");
}

TEST_F(VentanaPrincipal, NoSeHaceMasPequenaQueElMinimo) {
  auto& e = abrir();
  // Asks for less than the minimum in both directions; the size is read only after the main loop
  // has had time to handle the request.
  gtk_window_resize(e.ventana(), 100, 100);
  dejar_correr(300);
  int ancho = 0, alto = 0;
  gtk_window_get_size(e.ventana(), &ancho, &alto);
  EXPECT_EQ(ancho, 380);
  EXPECT_EQ(alto, 360);
}

using Pagina = ConVentana;

TEST_F(Pagina, CargaDelEsquemaConSuPoliticaDeContenido) {
  auto& e = abrir();
  EXPECT_EQ(script(e.vista(), "return document.title;"), "Zulk · Contabilidad");
  EXPECT_EQ(script(e.vista(), "return location.origin;"), "zulk://app");
  EXPECT_EQ(script(e.vista(), "return String(window.isSecureContext);"), "true");
  // The policy header is in force: the page's own script ran, the inline one did not.
  EXPECT_EQ(script(e.vista(), "return String(window.cargado);"), "true");
  EXPECT_EQ(script(e.vista(), "return String(window.enLinea);"), "undefined");
  // Fetches a file from the page's own origin, so the script can read its headers, and joins the
  // three values with a bar to compare them in one go.
  EXPECT_EQ(script(e.vista(),
                   "const r = await fetch('/app.js'); return [r.status, r.headers.get('content-type'),"
                   " r.headers.get('content-security-policy')].join('|');"),
            "200|text/javascript; charset=utf-8|" + std::string(plataforma::politica_contenido()));
  // fetch resolves on an HTTP error status and rejects only when the request itself fails, so
  // getting 404 here shows that the scheme answered with a proper response.
  EXPECT_EQ(script(e.vista(), "return String((await fetch('/no-existe.js')).status);"), "404");
}

// Counts the pixels of the view's snapshot that are not near white: the page's background.
int pixeles_dibujados(WebKitWebView* vista) {
  // Null means the snapshot has not arrived; the callback below writes the result here through its
  // data pointer.
  cairo_surface_t* captura = nullptr;
  // The snapshot is asynchronous and its callback runs from the main loop. The lambda captures
  // nothing because it has to convert to a plain C function pointer.
  webkit_web_view_get_snapshot(
      vista, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* v, GAsyncResult* r, gpointer datos) {
        *static_cast<cairo_surface_t**>(datos) = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(v), r, nullptr);
      },
      &captura);
  // A failed snapshot also leaves the pointer null, so failure and timeout both end as -1, which
  // callers must tell apart from a count of zero.
  if (!esperar([&] { return captura != nullptr; })) return -1;
  // Cairo requires a flush before the pixels are read directly, so that pending drawing reaches
  // memory.
  cairo_surface_flush(captura);
  const int ancho = cairo_image_surface_get_width(captura), alto = cairo_image_surface_get_height(captura);
  // Bytes per row, which may be more than four times the width because of padding, so rows are
  // stepped by this and not by the width.
  const int paso = cairo_image_surface_get_stride(captura);
  const unsigned char* datos = cairo_image_surface_get_data(captura);
  int dibujados = 0;
  for (int y = 0; y < alto; ++y)
    for (int x = 0; x < ancho; ++x) {
      const unsigned char* p = datos + y * paso + x * 4;  // BGRA
      // One channel below 235 is enough: 255,255,200 counts as drawn, while 235,235,235 does not.
      // Alpha is ignored.
      if (p[0] < 235 || p[1] < 235 || p[2] < 235) ++dibujados;
    }
  // The finish call handed over ownership of the surface, so it is released here once the pixels
  // have been read.
  cairo_surface_destroy(captura);
  return dibujados;
}

using Captura = ConVentana;

// Both pages load in the same window, the drawn one first, so a low count for the blank page also
// shows that the earlier content is gone.
TEST_F(Captura, DistingueUnaPaginaDibujadaDeUnaEnBlanco) {
  auto& e = abrir();
  struct Caso {
    const char* uri;
    bool dibujada;
  };
  for (const auto& [uri, dibujada] : {Caso{"zulk://app/", true}, Caso{"zulk://app/blanca.html", false}}) {
    SCOPED_TRACE(uri);
    webkit_web_view_load_uri(e.vista(), uri);
    ASSERT_TRUE(esperar_carga(e.vista()));
    dejar_correr(300);
    const int dibujados = pixeles_dibujados(e.vista());
    // Stops on the -1 of a missing snapshot, which would otherwise pass the blank page's upper
    // limit.
    ASSERT_GE(dibujados, 0) << "no snapshot";
    // The test page's 160-pixel bar alone is over 150,000 pixels.
    if (dibujada)
      EXPECT_GT(dibujados, 100000);
    else
      EXPECT_LT(dibujados, 100);
  }
}

TEST(Bordes, CadaBordeYEsquinaRedimensiona) {
  struct Caso {
    double x, y;
    std::optional<GdkWindowEdge> borde;
  };
  const Caso casos[] = {
      {500, 400, std::nullopt},
      {500, 0, GDK_WINDOW_EDGE_NORTH},
      {500, 819, GDK_WINDOW_EDGE_SOUTH},
      {0, 400, GDK_WINDOW_EDGE_WEST},
      {1119, 400, GDK_WINDOW_EDGE_EAST},
      {2, 2, GDK_WINDOW_EDGE_NORTH_WEST},
      {12, 1, GDK_WINDOW_EDGE_NORTH_WEST},  // corners reach along the edge
      {1118, 10, GDK_WINDOW_EDGE_NORTH_EAST},
      {3, 815, GDK_WINDOW_EDGE_SOUTH_WEST},
      {1110, 818, GDK_WINDOW_EDGE_SOUTH_EAST},
      {5, 400, std::nullopt},  // just inside the edge
      {500, 814, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // With a border of 5 in a 1120 by 820 window, x from 0 to 4 is the left edge and 5 is already
    // inside; at the bottom, 820 - 5 = 815 is the first row of the edge and 814 is inside. At 12,1
    // only y lies within the border, yet the corner wins.
    EXPECT_EQ(ventana::borde_en(c.x, c.y, 1120, 820, 5), c.borde);
  }
}

}  // namespace
}  // namespace zulk::pruebas
