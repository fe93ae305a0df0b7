// The main view's navigation lock: its own origin loads, web addresses go to the browser,
// the rest (file:, data:, other hosts of our scheme, new windows) is refused.
#include "ventana/navegacion.hpp"

#include <cstdio>

namespace zulk::ventana {

namespace {

struct Uri {
  GUri* p = nullptr;
  explicit Uri(std::string_view texto) {
    const std::string t(texto);
    p = g_uri_parse(t.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  }
  ~Uri() {
    if (p) g_uri_unref(p);
  }
  Uri(const Uri&) = delete;
  Uri& operator=(const Uri&) = delete;
};

std::string_view texto(const char* s) { return s ? std::string_view(s) : std::string_view(); }

std::string_view uri_de(WebKitNavigationAction* accion) {
  return texto(webkit_uri_request_get_uri(webkit_navigation_action_get_request(accion)));
}

void abrir_si_externo(std::string_view uri, const AbrirExterno* abrir) {
  if (destino_de(uri) == Destino::externo && abrir && *abrir) (*abrir)(std::string(uri));
}

gboolean al_decidir(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType tipo, gpointer datos) {
  const auto* abrir = static_cast<const AbrirExterno*>(datos);
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* accion = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const auto uri = uri_de(accion);
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && destino_de(uri) == Destino::propio) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // A new window is never made; a frame's own load of an outside page opens no browser.
  const bool pedido_por_usuario =
      tipo == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
      webkit_navigation_action_get_navigation_type(accion) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
      webkit_navigation_action_is_user_gesture(accion);
  if (pedido_por_usuario) abrir_si_externo(uri, abrir);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// window.open does not pass through decide-policy.
GtkWidget* al_crear(WebKitWebView*, WebKitNavigationAction* accion, gpointer datos) {
  abrir_si_externo(uri_de(accion), static_cast<const AbrirExterno*>(datos));
  return nullptr;
}

// A load refused above must not show WebKit's error page in place of ours.
gboolean al_fallar_carga(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer) {
  return g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
         g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
}

}  // namespace

Destino destino_de(std::string_view uri) {
  Uri u(uri);
  if (!u.p) return Destino::ninguno;
  const auto esquema = texto(g_uri_get_scheme(u.p));
  const auto anfitrion = texto(g_uri_get_host(u.p));
  const auto ruta = texto(g_uri_get_path(u.p));
  const bool limpio = !g_uri_get_userinfo(u.p) && g_uri_get_port(u.p) == -1;
  if (esquema == "zulk") return limpio && anfitrion == "app" ? Destino::propio : Destino::ninguno;
  if (esquema == "about") return ruta == "blank" || ruta == "srcdoc" ? Destino::propio : Destino::ninguno;
  // The page's own blobs (a report preview) carry the page's origin inside.
  if (esquema == "blob") return ruta.starts_with("zulk://app/") ? Destino::propio : Destino::ninguno;
  if ((esquema == "http" || esquema == "https") && !anfitrion.empty()) return Destino::externo;
  return Destino::ninguno;
}

namespace {

// One argument for xdg-open, which the callers keep from starting with "-": xdg-open would
// take it for an option.
bool lanzar_xdg_open(const std::string& url) {
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(url.c_str()), nullptr};
  GError* error = nullptr;
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL);
  if (!g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, nullptr, &error)) {
    std::fprintf(stderr, "zulk: no se pudo abrir %s: %s\n", url.c_str(), error->message);
    g_error_free(error);
    return false;
  }
  return true;
}

}  // namespace

bool abrir_con_sistema(const std::string& url) {
  // An http(s) address never starts with "-".
  return destino_de(url) == Destino::externo && lanzar_xdg_open(url);
}

bool abrir_carpeta_con_sistema(const std::string& carpeta) {
  // An absolute path starts with "/".
  return carpeta.starts_with('/') && lanzar_xdg_open(carpeta);
}

void proteger_navegacion(WebKitWebView* vista, const AbrirExterno* abrir) {
  auto* datos = const_cast<AbrirExterno*>(abrir);
  g_signal_connect(vista, "decide-policy", G_CALLBACK(al_decidir), datos);
  g_signal_connect(vista, "create", G_CALLBACK(al_crear), datos);
  g_signal_connect(vista, "load-failed", G_CALLBACK(al_fallar_carga), nullptr);
}

}  // namespace zulk::ventana
