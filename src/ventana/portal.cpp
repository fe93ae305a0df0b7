/*
 * Answers a query for a month's rates by opening a WebKit window, running scripts in its page and
 * closing it again. `consultar` waits on the caller's thread while creation, evaluation and
 * closing are posted to GTK's main thread with `en_principal`, and results come back through
 * promises. `Estado` settles, under its mutex, who closes a window that took too long to appear.
 * All the evaluations of one query share a single deadline.
 */
#include "ventana/portal.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>

#include "plataforma/uuid.hpp"

namespace zulk::ventana {

namespace {

using namespace std::chrono;
using Resultado = std::promise<std::optional<std::string>>;

// Runs `f` on GTK's main thread (at once when called there).
void en_principal(std::function<void()> f) {
  g_main_context_invoke(
      nullptr,
      [](gpointer d) -> gboolean {
        // Takes back the heap copy made for the C callback, so it is freed after its one run.
        std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(d));
        (*f)();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(f)));
}

struct Ventana {
  GtkWidget* ventana = nullptr;
  WebKitWebView* vista = nullptr;
  std::string url;
};

// Only the page's own address, to the letter: any other load and every redirect are refused,
// and so are the windows the page asks for.
gboolean decidir(WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType tipo, gpointer datos) {
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* accion = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(accion));
    // The comparison is byte by byte, so `url` must be spelled as WebKit reports it; a missing
    // final slash after the host is enough to refuse even the first load.
    if (uri && static_cast<Ventana*>(datos)->url == uri)
      webkit_policy_decision_use(d);
    else
      webkit_policy_decision_ignore(d);
    return TRUE;
  }
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(d);
    return TRUE;
  }
  // Decisions about responses keep WebKit's default handling.
  return FALSE;
}

GtkWidget* sin_ventanas(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The signals are connected before the load starts, so the first navigation also passes through
// `decidir`. That handler holds `v` itself, which must therefore outlive the view.
Ventana* crear(const std::string& url, const std::string& etiqueta) {
  auto* v = new Ventana{nullptr, nullptr, url};
  WebKitWebContext* contexto = webkit_web_context_new_ephemeral();
  v->vista = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto, nullptr));
  // The view holds its own reference to the context, so the context goes away with the view.
  g_object_unref(contexto);
  gtk_widget_set_can_focus(GTK_WIDGET(v->vista), FALSE);
  g_signal_connect(v->vista, "decide-policy", G_CALLBACK(decidir), v);
  g_signal_connect(v->vista, "create", G_CALLBACK(sin_ventanas), nullptr);
  v->ventana = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(v->ventana, etiqueta.c_str());
  gtk_window_set_title(GTK_WINDOW(v->ventana), "SUNAT · Tipo de cambio");
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(v->ventana), TRUE);
  gtk_window_set_accept_focus(GTK_WINDOW(v->ventana), FALSE);
  gtk_window_set_focus_on_map(GTK_WINDOW(v->ventana), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(v->ventana), 1024, 768);
  gtk_container_add(GTK_CONTAINER(v->ventana), GTK_WIDGET(v->vista));
  gtk_widget_show_all(v->ventana);
  webkit_web_view_load_uri(v->vista, url.c_str());
  return v;
}

void cerrar(Ventana* v) {
  // Destroying the window takes the view inside it along. It goes before the delete because the
  // view's handler still points to `v`.
  gtk_widget_destroy(v->ventana);
  delete v;
}

// The value the script returned as JSON text (undefined as "null"); nothing on failure.
void evaluar_en(Ventana* v, const std::string& guion, std::shared_ptr<Resultado> r) {
  // The promise travels as a heap-allocated shared_ptr: the callback frees that copy on both
  // paths, and the promise survives a caller that has stopped waiting.
  webkit_web_view_evaluate_javascript(
      v->vista, guion.c_str(), static_cast<gssize>(guion.size()), nullptr, nullptr, nullptr,
      [](GObject* vista, GAsyncResult* resultado, gpointer d) {
        std::unique_ptr<std::shared_ptr<Resultado>> r(static_cast<std::shared_ptr<Resultado>*>(d));
        GError* error = nullptr;
        JSCValue* valor = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(vista), resultado, &error);
        if (!valor) {
          g_clear_error(&error);
          (*r)->set_value(std::nullopt);
          return;
        }
        char* json = jsc_value_to_json(valor, 0);
        (*r)->set_value(std::string(json ? json : "null"));
        g_free(json);
        g_object_unref(valor);
      },
      new std::shared_ptr<Resultado>(std::move(r)));
}

// The window's state between the calling thread and the main thread: a window created after
// its caller gave up is closed at once.
struct Estado {
  std::mutex m;
  bool abandonada = false;
  Ventana* ventana = nullptr;
};

class PortalEscritorio final : public app::PortalCotizaciones {
 public:
  explicit PortalEscritorio(std::string url) : url_(std::move(url)) {}

  std::expected<cambios::CotizacionesMes, std::string> consultar(cambios::Fecha del_mes) override {
    const auto fallo = [] { return std::unexpected(std::string(cambios::mensaje_calendario)); };
    const std::string etiqueta = "tc-" + plataforma::Uuid::v4().texto();
    auto estado = std::make_shared<Estado>();
    auto creada = std::make_shared<std::promise<void>>();
    auto listo = creada->get_future();
    en_principal([estado, creada, url = url_, etiqueta] {
      Ventana* v = crear(url, etiqueta);
      std::lock_guard l(estado->m);
      // Under the lock just one order can happen: either the caller gave up first and the window
      // closes here, or the window is stored first and the caller goes on with it.
      if (estado->abandonada) return cerrar(v);
      estado->ventana = v;
      creada->set_value();
    });
    if (listo.wait_for(10s) != std::future_status::ready) {
      std::lock_guard l(estado->m);
      estado->abandonada = true;
      // A window stored just as the 10 s ran out is still used, because the creating side will no
      // longer close it.
      if (!estado->ventana) return fallo();
    }
    Ventana* v = estado->ventana;
    const auto desde = steady_clock::now();
    const auto evaluar = [&](const std::string& guion) -> std::optional<std::string> {
      auto r = std::make_shared<Resultado>();
      auto valor = r->get_future();
      en_principal([v, guion, r] { evaluar_en(v, guion, r); });
      // The limit counts from `desde`, not from this script: one asked for at second 20 gets at
      // most 8 s.
      if (valor.wait_until(desde + 28s) != std::future_status::ready) return std::nullopt;
      return valor.get();
    };
    auto mes = cambios::leer_calendario_portal(evaluar, del_mes, desde);
    // Posted after the evaluations with the same priority, so a script that timed out while still
    // queued runs before `v` is freed.
    en_principal([v] { cerrar(v); });
    return mes;
  }

 private:
  std::string url_;
};

}  // namespace

std::shared_ptr<app::PortalCotizaciones> portal_de_escritorio(std::string url) {
  return std::make_shared<PortalEscritorio>(std::move(url));
}

}  // namespace zulk::ventana
