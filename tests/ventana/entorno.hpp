// What the window tests share: GTK on the test's main thread, a private ZULK_HOME, a small
// page of their own, waiting on the loop and running script in a view.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/estado.hpp"
#include "comandos/despacho.hpp"
#include "ventana/escritorio.hpp"

namespace zulk::pruebas {

// Runs the loop until `listo` or `ms` milliseconds; a tick wakes it for conditions that
// other threads change.
inline bool esperar(const std::function<bool()>& listo, int ms = 15000) {
  bool vencido = false;
  const guint limite = g_timeout_add(
      ms, [](gpointer v) -> gboolean { return *static_cast<bool*>(v) = true, G_SOURCE_REMOVE; }, &vencido);
  const guint tic = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!listo() && !vencido) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tic);
  if (!vencido) g_source_remove(limite);
  return listo();
}

// Lets pending events (maps, configures, a close) be handled.
inline void dejar_correr(int ms) {
  bool listo = false;
  g_timeout_add(
      ms, [](gpointer v) -> gboolean { return *static_cast<bool*>(v) = true, G_SOURCE_REMOVE; }, &listo);
  while (!listo) g_main_context_iteration(nullptr, TRUE);
}

// Runs `cuerpo` as the body of an async function in the page; its return value is turned
// into text. A thrown error comes back as "error: <message>".
inline std::string script(WebKitWebView* vista, const std::string& cuerpo) {
  struct Estado {
    bool listo = false;
    std::string texto;
  } estado;
  webkit_web_view_call_async_javascript_function(
      vista, cuerpo.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* v, GAsyncResult* r, gpointer datos) {
        auto* e = static_cast<Estado*>(datos);
        GError* error = nullptr;
        JSCValue* valor = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(v), r, &error);
        if (error) {
          e->texto = std::string("error: ") + error->message;
          g_error_free(error);
        } else {
          gchar* t = jsc_value_to_string(valor);
          e->texto = t;
          g_free(t);
          g_object_unref(valor);
        }
        e->listo = true;
      },
      &estado);
  if (!esperar([&] { return estado.listo; })) return "error: el script no terminó";
  return estado.texto;
}

inline bool esperar_carga(WebKitWebView* vista) {
  return esperar([&] { return !webkit_web_view_is_loading(vista) && webkit_web_view_get_uri(vista); });
}

// The test page: content to see, links to follow, and a script the policy lets run.
inline const std::map<std::string, std::string, std::less<>>& archivos_de_prueba() {
  static const std::map<std::string, std::string, std::less<>> archivos = {
      {"/index.html",
       "<!doctype html><html lang=\"es\"><head><meta charset=\"utf-8\"><title>Zulk · Contabilidad</title>"
       "<script src=\"/app.js\"></script><script>window.enLinea = true;</script></head>"
       "<body style=\"margin:0;background:#f7f7f8\">"
       "<h1 style=\"margin:0;height:160px;background:#853953;color:#fff\">Zulk</h1>"
       "<p><a id=\"nueva\" href=\"https://www.sunat.gob.pe/\" target=\"_blank\">SUNAT</a></p>"
       "<p><a id=\"archivo\" href=\"file:///etc/hostname\" target=\"_blank\">archivo</a></p>"
       "<p><a id=\"fuera\" href=\"https://example.com/ruta?x=1\">fuera</a></p>"
       "</body></html>"},
      {"/app.js", "window.cargado = true;"},
      {"/blanca.html", "<!doctype html><html><body style=\"margin:0;background:#ffffff\"></body></html>"},
  };
  return archivos;
}

inline std::optional<plataforma::ArchivoPagina> archivo_de_prueba(std::string_view ruta) {
  if (ruta.empty() || ruta == "/") ruta = "/index.html";
  const auto it = archivos_de_prueba().find(ruta);
  if (it == archivos_de_prueba().end()) return std::nullopt;
  const std::string_view tipo = ruta.ends_with(".js") ? "text/javascript; charset=utf-8" : "text/html; charset=utf-8";
  return plataforma::ArchivoPagina{it->second, tipo};
}

// A session bus of this test process's own, made before anything connects to one: a fake
// notification area in one test then never meets another test's tray icon under a parallel
// ctest. The bus ends with the process.
inline void bus_propio() {
  static const bool hecho = [] {
    gchar* argv[] = {const_cast<gchar*>("dbus-daemon"), const_cast<gchar*>("--session"), const_cast<gchar*>("--nofork"),
                     const_cast<gchar*>("--print-address=1"), nullptr};
    gint salida = -1;
    const auto al_nacer = [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); };
    // Spawned directly (no double fork), so that the death signal follows this process.
    const auto flags =
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL);
    if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, flags, al_nacer, nullptr, nullptr, nullptr, &salida, nullptr,
                                  nullptr))
      return false;
    std::string direccion;
    char c;
    while (read(salida, &c, 1) == 1 && c != '\n') direccion.push_back(c);
    close(salida);
    if (direccion.empty()) return false;
    setenv("DBUS_SESSION_BUS_ADDRESS", direccion.c_str(), 1);
    return true;
  }();
  if (!hecho) ADD_FAILURE() << "dbus-daemon could not start a session bus";
}

// Each test gets GTK, its own folders and, by default, the test page and no tray icon.
class ConVentana : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_propio();
    setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus to start for every test
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display: run under xvfb-run";
    char plantilla[] = "/tmp/zulk-ventana-XXXXXX";
    ASSERT_NE(mkdtemp(plantilla), nullptr);
    carpeta_ = plantilla;
    setenv("ZULK_HOME", carpeta_.c_str(), 1);
    opciones_.archivos = archivo_de_prueba;
    opciones_.bandeja = false;
    opciones_.abrir_externo = [this](const std::string& url) { abiertas_.push_back(url); };
  }

  void TearDown() override {
    escritorio_.reset();
    dejar_correr(50);
    std::error_code ec;
    std::filesystem::remove_all(carpeta_, ec);
  }

  // Builds the desktop and waits for the page to load.
  ventana::Escritorio& abrir(comandos::Tabla tabla = {}) {
    auto creado = ventana::Escritorio::crear(estado_, std::move(tabla), opciones_);
    if (!creado) ADD_FAILURE() << creado.error();
    escritorio_ = std::move(*creado);
    EXPECT_TRUE(esperar_carga(escritorio_->vista()));
    return *escritorio_;
  }

  std::string llamar(const std::string& ruta, const std::string& cuerpo = "{}") {
    return script(escritorio_->vista(), "const r = await fetch(" + comandos::Json(ruta).dump() +
                                            ", {method: 'POST', body: " + comandos::Json(cuerpo).dump() +
                                            "}); return await r.text();");
  }

  std::filesystem::path carpeta_;
  std::shared_ptr<app::AppState> estado_ = std::make_shared<app::AppState>();
  ventana::Opciones opciones_;
  std::vector<std::string> abiertas_;
  std::unique_ptr<ventana::Escritorio> escritorio_;
};

}  // namespace zulk::pruebas
