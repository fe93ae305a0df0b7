// The main view stays on zulk://app: outside web addresses go to the system's browser once,
// everything else is refused without an error page.
#include "ventana/navegacion.hpp"

#include "entorno.hpp"

namespace zulk::pruebas {
namespace {

using ventana::Destino;

TEST(Destinos, SoloElOrigenPropioCargaYSoloHttpSaleAlNavegador) {
  const std::pair<const char*, Destino> casos[] = {
      {"zulk://app/", Destino::propio},
      {"zulk://app/assets/x.js?v=1#a", Destino::propio},
      {"about:blank", Destino::propio},
      {"blob:zulk://app/3b0c4a1e-0000-4000-8000-000000000000", Destino::propio},
      {"zulk://otra/", Destino::ninguno},
      {"zulk://app:8080/", Destino::ninguno},
      {"zulk://alguien@app/", Destino::ninguno},
      {"blob:https://example.com/3b0c", Destino::ninguno},
      {"https://www.sunat.gob.pe/", Destino::externo},
      {"http://example.com/a?b=c", Destino::externo},
      {"HTTPS://EXAMPLE.COM/", Destino::externo},
      {"https:///sin-anfitrion", Destino::ninguno},
      {"file:///etc/passwd", Destino::ninguno},
      {"data:text/html,<b>x</b>", Destino::ninguno},
      {"javascript:alert(1)", Destino::ninguno},
      {"mailto:a@b.pe", Destino::ninguno},
      {"about:config", Destino::ninguno},
      {"", Destino::ninguno},
      {"-https://x", Destino::ninguno},
  };
  for (const auto& [uri, destino] : casos) EXPECT_EQ(ventana::destino_de(uri), destino) << uri;
}

// None of these begins with an http scheme, so each call must report false, the app's own address
// included.
TEST(AbrirConSistema, RehusaLoQueNoEsHttp) {
  for (const char* uri : {"file:///etc/passwd", "--help", "zulk://app/", "javascript:1"})
    EXPECT_FALSE(ventana::abrir_con_sistema(uri)) << uri;
}

using Navegacion = ConVentana;

// The cases run one after another in the same view with no reload between them, so each relies on
// the previous one having left the page and its links in place.
TEST_F(Navegacion, LosEnlacesDeFueraVanAlNavegadorYLaVistaSeQueda) {
  auto& e = abrir();
  struct Caso {
    const char* accion;
    std::vector<std::string> abiertas;
  };
  const Caso casos[] = {
      {"document.getElementById('nueva').click()", {"https://www.sunat.gob.pe/"}},
      {"document.getElementById('fuera').click()", {"https://example.com/ruta?x=1"}},
      {"document.getElementById('archivo').click()", {}},
      {"window.open('https://example.org/abierta')", {"https://example.org/abierta"}},
      {"window.open('zulk://app/blanca.html')", {}},
      {"location.href = 'file:///etc/hostname'", {}},
      {"location.href = 'zulk://otra/'", {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.accion);
    // Emptied per case, so the whole-vector comparison sees just this case's addresses; one opened
    // twice would give two entries and fail.
    abiertas_.clear();
    script(e.vista(), std::string(c.accion) + "; return 'hecho';");
    // A refused navigation gives no event to wait for, so the loop runs for a fixed while before
    // checking that nothing happened.
    dejar_correr(400);
    EXPECT_EQ(abiertas_, c.abiertas);
    EXPECT_STREQ(webkit_web_view_get_uri(e.vista()), "zulk://app/");
    // The page is still ours, not an error page in its place.
    EXPECT_EQ(script(e.vista(), "return document.title;"), "Zulk · Contabilidad");
  }
}

TEST_F(Navegacion, DentroDelOrigenLaVistaNavega) {
  auto& e = abrir();
  script(e.vista(), "location.href = '/blanca.html'; return 'hecho';");
  // Setting location.href only starts the navigation and the script returns before it ends, so the
  // address is polled.
  EXPECT_TRUE(
      esperar([&] { return std::string_view(webkit_web_view_get_uri(e.vista())) == "zulk://app/blanca.html"; }));
  EXPECT_TRUE(abiertas_.empty());
}

}  // namespace
}  // namespace zulk::pruebas
