// Calls from the page through zulk://app/invocar and /plataforma: the round trip, streamed
// progress, the name decoded once, and the refusal of every view but "main".
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "entorno.hpp"
#include "ventana/esquema.hpp"

namespace zulk::pruebas {
namespace {

using comandos::Json;

// A command that answers with what it was given: its arguments and a header.
comandos::Tabla tabla_eco(std::atomic<int>* llamadas = nullptr) {
  comandos::Tabla tabla;
  tabla.agregar("eco", [llamadas](comandos::Contexto& c) -> comandos::Resultado {
    if (llamadas) ++*llamadas;
    const auto* prueba = c.llamada.cabecera("x-prueba");
    return comandos::TextoJson::de(
        Json{{"argumentos", c.llamada.argumentos.value_or(Json())}, {"cabecera", prueba ? *prueba : ""}});
  });
  tabla.agregar("falla", [](comandos::Contexto&) -> comandos::Resultado { return comandos::fallo("No se pudo."); });
  return tabla;
}

using Comandos = ConVentana;

TEST_F(Comandos, UnaLlamadaVaYVuelveConSusArgumentosYCabeceras) {
  auto& e = abrir(tabla_eco());
  EXPECT_EQ(script(e.vista(),
                   "const r = await fetch('/invocar/eco', {method: 'POST', headers: {'X-Prueba': 'sí'},"
                   " body: JSON.stringify({a: 1, b: [true, null]})});"
                   " return [r.status, r.headers.get('content-type'), await r.text()].join('|');"),
            "200|application/x-ndjson|{\"ok\":{\"argumentos\":{\"a\":1,\"b\":[true,null]},\"cabecera\":\"sí\"}}\n");
  EXPECT_EQ(llamar("/invocar/eco", ""), "{\"ok\":{\"argumentos\":{},\"cabecera\":\"\"}}\n");
  EXPECT_EQ(llamar("/invocar/falla"), "{\"error\":\"No se pudo.\"}\n");
  EXPECT_EQ(llamar("/invocar/eco", "{no es json"), "{\"error\":\"Los argumentos no son JSON válido (byte 2).\"}\n");
}

// The file-carrying command gets the bytes themselves; a body over its limit gets an answer
// (blanks, so that the arguments stay readable up to the limit).
TEST_F(Comandos, UnArchivoPasaEnteroComoCuerpoYElExcesoSeRechaza) {
  comandos::Tabla tabla = tabla_eco();
  tabla.agregar("guardar_reporte", [](comandos::Contexto& c) -> comandos::Resultado {
    unsigned suma = 0;
    for (unsigned char b : c.llamada.cuerpo) suma = suma * 31 + b;
    const auto* nombre = c.llamada.cabecera("x-reporte");
    return comandos::TextoJson::de(Json{{"bytes", c.llamada.cuerpo.size()},
                                        {"suma", suma},
                                        {"nombre", nombre ? *nombre : ""},
                                        {"argumentos", c.llamada.argumentos.has_value()}});
  });
  auto& e = abrir(std::move(tabla));
  struct Caso {
    const char* comando;
    std::size_t bytes;
    std::string respuesta;
  };
  const std::size_t grande = 8u << 20, excesivo = (64u << 20) + 1;
  // The same byte pattern as the page fills in below.
  unsigned suma = 0;
  for (std::size_t i = 0; i < grande; ++i) suma = suma * 31 + static_cast<unsigned char>(i * 7);
  const Caso casos[] = {
      {"guardar_reporte", grande,
       Json{{"ok", {{"argumentos", false}, {"bytes", grande}, {"nombre", "6c6962726f2e786c7378"}, {"suma", suma}}}}
               .dump() +
           "\n"},
      {"eco", excesivo, "{\"error\":\"La solicitud es demasiado grande.\"}\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.comando);
    EXPECT_EQ(script(e.vista(),
                     "const b = new Uint8Array(" + std::to_string(c.bytes) +
                         ");"
                         " for (let i = 0; i < b.length; ++i) b[i] = " +
                         (c.comando == std::string("eco") ? "32" : "(i * 7) & 255") +
                         ";"
                         " const r = await fetch('/invocar/" +
                         c.comando +
                         "', {method: 'POST',"
                         " headers: {'Content-Type': 'application/octet-stream', 'x-reporte': '6c6962726f2e786c7378'},"
                         " body: b}); return await r.text();"),
              c.respuesta);
  }
}

TEST_F(Comandos, ElNombreSeDecodificaUnaVezYSeComparaExacto) {
  auto& e = abrir(tabla_eco());
  (void)e;
  struct Caso {
    const char* ruta;
    const char* respuesta;
  };
  const Caso casos[] = {
      {"/invocar/e%63o", "{\"ok\":{\"argumentos\":{},\"cabecera\":\"\"}}\n"},
      {"/invocar/e%2563o", "{\"error\":\"Command e%63o not found\"}\n"},
      {"/invocar/Eco", "{\"error\":\"Command Eco not found\"}\n"},
      {"/invocar/eco%20", "{\"error\":\"Command eco  not found\"}\n"},
      {"/invocar/ec", "{\"error\":\"Command ec not found\"}\n"},
      {"/invocar/eco?x=1", "{\"ok\":{\"argumentos\":{},\"cabecera\":\"\"}}\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ruta);
    EXPECT_EQ(llamar(c.ruta), c.respuesta);
  }
}

// Waits for "soltar" to be called, after it has sent its first progress line.
struct Compuerta {
  std::mutex m;
  std::condition_variable cv;
  bool abierta = false;
};

TEST_F(Comandos, ElAvanceLlegaALaPaginaAntesDeQueElComandoTermine) {
  auto compuerta = std::make_shared<Compuerta>();
  comandos::Tabla tabla;
  tabla.agregar("lento", [compuerta](comandos::Contexto& c) -> comandos::Resultado {
    c.llamada.respuesta->avance(R"({"etapa":"Leyendo","hechos":0,"total":2})");
    std::unique_lock lock(compuerta->m);
    if (!compuerta->cv.wait_for(lock, std::chrono::seconds(10), [&] { return compuerta->abierta; }))
      return comandos::fallo("nadie leyó el avance");
    return comandos::TextoJson::de("hecho");
  });
  tabla.agregar("soltar", [compuerta](comandos::Contexto&) -> comandos::Resultado {
    {
      std::lock_guard lock(compuerta->m);
      compuerta->abierta = true;
    }
    compuerta->cv.notify_all();
    return comandos::TextoJson::nulo();
  });
  auto& e = abrir(std::move(tabla));
  // The first line must be readable while the command still waits; only then is it let go. The
  // web view may hand the line on in more than one read.
  EXPECT_EQ(
      script(e.vista(),
             "const r = await fetch('/invocar/lento', {method: 'POST', body: '{}'});"
             " const lector = r.body.getReader(); const texto = new TextDecoder();"
             " let primero = ''; while (!primero.includes('\\n')) primero += texto.decode((await lector.read()).value, {stream: true});"
             " await (await fetch('/invocar/soltar', {method: 'POST', body: '{}'})).text();"
             " let resto = ''; for (;;) { const {done, value} = await lector.read(); if (done) break;"
             " resto += texto.decode(value); }"
             " return JSON.stringify([primero, resto]);"),
      Json::array({"{\"avance\":{\"etapa\":\"Leyendo\",\"hechos\":0,\"total\":2}}\n", "{\"ok\":\"hecho\"}\n"}).dump());
}

TEST_F(Comandos, OtraVistaRecibeComandoNoEncontradoYNadaCorre) {
  std::atomic<int> llamadas = 0;
  auto& e = abrir(tabla_eco(&llamadas));
  for (const char* etiqueta : {"", "Main", "main ", "sunat"}) {
    SCOPED_TRACE(etiqueta);
    // Another window's view on the same context, as the exchange-rate portal would be.
    auto* otra = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", e.contexto(), nullptr));
    g_object_ref_sink(otra);
    if (*etiqueta) ventana::etiquetar(otra, etiqueta);
    GtkWidget* marco = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(marco), GTK_WIDGET(otra));
    gtk_widget_show_all(marco);
    webkit_web_view_load_uri(otra, "zulk://app/blanca.html");
    ASSERT_TRUE(esperar_carga(otra));
    EXPECT_EQ(
        script(otra, "const r = await fetch('/invocar/eco', {method: 'POST', body: '{}'}); return await r.text();"),
        "{\"error\":\"Command eco not found\"}\n");
    EXPECT_EQ(script(otra, "const r = await fetch('/plataforma/version', {method: 'POST'}); return await r.text();"),
              "{\"error\":\"Command version not found\"}\n");
    gtk_widget_destroy(marco);
    g_object_unref(otra);
  }
  EXPECT_EQ(llamadas, 0);
  EXPECT_EQ(llamar("/invocar/eco"), "{\"ok\":{\"argumentos\":{},\"cabecera\":\"\"}}\n");
  EXPECT_EQ(llamadas, 1);
}

TEST(Admision, SoloLaVistaMainDelAnfitrionAppSinOrigenAjeno) {
  struct Caso {
    const char* etiqueta;
    const char* anfitrion;
    const char* origen;
    bool admitida;
  };
  const Caso casos[] = {
      {"main", "app", nullptr, true},
      {"main", "app", "zulk://app", true},
      {"main", "app", "https://evil.example", false},
      {"main", "app", "null", false},
      {"main", "app", "zulk://app:1", false},
      {"main", "otra", nullptr, false},
      {"main", "", nullptr, false},
      {"Main", "app", nullptr, false},
      {"", "app", nullptr, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.etiqueta << " " << c.anfitrion << " " << (c.origen ? c.origen : "-"));
    EXPECT_EQ(ventana::llamada_admitida(c.etiqueta, c.anfitrion, c.origen), c.admitida);
  }
}

using Plataforma = ConVentana;

TEST_F(Plataforma, LaPaginaPideVersionEstadoYOperaciones) {
  auto& e = abrir();
  struct Caso {
    const char* ruta;
    const char* cuerpo;
    const char* respuesta;
  };
  const Caso casos[] = {
      {"/plataforma/version", "", "{\"ok\":\"0.2.3\"}\n"},
      {"/plataforma/maximizada", "", "{\"ok\":false}\n"},
      {"/plataforma/minimizar", "", "{\"ok\":null}\n"},
      {"/plataforma/alternar_maximizar", "", "{\"ok\":null}\n"},
      {"/plataforma/arrastrar", "", "{\"ok\":null}\n"},
      {"/plataforma/redimensionar", "", "{\"error\":\"Command redimensionar not found\"}\n"},
      {"/plataforma/abrir_externo", R"({"url":"file:///etc/hostname"})",
       "{\"error\":\"Solo se abren direcciones http y https.\"}\n"},
      {"/plataforma/abrir_externo", R"({"url":"https://www.sunat.gob.pe/"})", "{\"ok\":null}\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ruta);
    EXPECT_EQ(llamar(c.ruta, c.cuerpo), c.respuesta);
  }
  EXPECT_EQ(abiertas_, std::vector<std::string>{"https://www.sunat.gob.pe/"});
  EXPECT_FALSE(e.terminado());
}

TEST_F(Plataforma, CerrarDesdeLaPaginaTerminaComoElBotonDelMarco) {
  auto& e = abrir();
  // The window, and the page's pending script with it, may be gone before any reply.
  script(e.vista(), "fetch('/plataforma/cerrar', {method: 'POST'}); return 'pedido';");
  EXPECT_TRUE(esperar([&] { return e.terminado(); }));
  EXPECT_EQ(e.codigo_salida(), 0);
}

}  // namespace
}  // namespace zulk::pruebas
