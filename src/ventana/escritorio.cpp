// Builds the window, its web view on the zulk:// scheme and the tray icon, and answers for
// them as the application handle; also the close behaviour of the server computer.
#include "ventana/escritorio.hpp"

#include <fmt/format.h>

#include <chrono>
#include <future>
#include <vector>

#include "cambios/descarga.hpp"
#include "plataforma/carpetas.hpp"
#include "plataforma/icono.hpp"
#include "ventana/marco.hpp"
#include "ventana/portal.hpp"

namespace zulk::ventana {

namespace {

GdkPixbuf* imagen_de(std::span<const unsigned char> rgba) {
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  GdkPixbuf* imagen = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, plataforma::lado_icono,
                                                plataforma::lado_icono, plataforma::lado_icono * 4);
  g_bytes_unref(bytes);
  return imagen;
}

gboolean al_borrar(GtkWidget*, GdkEvent*, gpointer datos) {
  return static_cast<Escritorio*>(datos)->al_cerrar_ventana();
}

// A crashed page would leave a blank window; loading it again brings back the start screen.
// A page that crashes again within seconds is left as it is rather than reloaded in a loop.
void al_terminar_proceso(WebKitWebView* vista, WebKitWebProcessTerminationReason motivo, gpointer) {
  if (motivo == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  static gint64 ultima = 0;
  const gint64 ahora = g_get_monotonic_time();
  if (ultima != 0 && ahora - ultima < 10 * G_USEC_PER_SEC) return;
  ultima = ahora;
  webkit_web_view_load_uri(vista, inicio_pagina.data());
}

}  // namespace

std::expected<std::unique_ptr<Escritorio>, std::string> Escritorio::crear(std::shared_ptr<app::AppState> estado,
                                                                          comandos::Tabla tabla, Opciones opciones) {
  // The server's fetch of SUNAT's quotes reads the query page in a window of the desktop.
  estado->portal_cotizaciones.fijar(portal_de_escritorio(cambios::url_portal_cotizaciones()));
  std::unique_ptr<Escritorio> e(new Escritorio(std::move(estado), std::move(tabla), std::move(opciones)));
  if (auto listo = e->preparar(); !listo) return std::unexpected(listo.error());
  return e;
}

Escritorio::Escritorio(std::shared_ptr<app::AppState> estado, comandos::Tabla tabla, Opciones opciones)
    : estado_(std::move(estado)), opciones_(std::move(opciones)) {
  despachador_ = std::make_unique<comandos::Despachador>(std::move(tabla), *this, estado_);
  esquema_ = std::make_unique<Esquema>(
      opciones_.archivos, *despachador_,
      [this](std::string_view nombre, const comandos::Json& argumentos) { return operacion(nombre, argumentos); },
      flujos_);
}

std::expected<void, std::string> Escritorio::preparar() {
  // The web view's data (local storage above all) lives under the local folder, so that
  // drafts and preferences survive a restart.
  WebKitWebsiteDataManager* datos = nullptr;
  if (const auto local = carpeta_local()) {
    const auto carpeta = *local / "webview";
    if (plataforma::crear_carpeta(carpeta))
      datos = webkit_website_data_manager_new("base-data-directory", (carpeta / "datos").c_str(),
                                              "base-cache-directory", (carpeta / "cache").c_str(), nullptr);
  }
  if (!datos) {
    std::fputs("zulk: sin carpeta local; los datos de la página no se guardarán\n", stderr);
    datos = webkit_website_data_manager_new_ephemeral();
  }
  contexto_ = webkit_web_context_new_with_website_data_manager(datos);
  g_object_unref(datos);
  webkit_web_context_set_cache_model(contexto_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  esquema_->registrar(contexto_);

  ventana_ = crear_ventana_principal();
  g_object_ref(ventana_);
  GdkPixbuf* icono = imagen_de(plataforma::icono(false));
  gtk_window_set_default_icon(icono);
  gtk_window_set_icon(ventana_, icono);
  g_object_unref(icono);
  g_signal_connect(ventana_, "delete-event", G_CALLBACK(al_borrar), this);
  g_signal_connect_swapped(ventana_, "destroy", G_CALLBACK(+[](Escritorio* e) {
                             e->ventana_destruida_ = true;
                             e->terminar(0);
                           }),
                           this);

  vista_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto_, nullptr));
  etiquetar(vista_, vista_principal);
  WebKitSettings* ajustes = webkit_web_view_get_settings(vista_);
  webkit_settings_set_javascript_can_open_windows_automatically(ajustes, FALSE);
  proteger_navegacion(vista_, &opciones_.abrir_externo);
  redimensionar_por_bordes(ventana_, GTK_WIDGET(vista_));
  g_signal_connect(vista_, "web-process-terminated", G_CALLBACK(al_terminar_proceso), nullptr);
  gtk_container_add(GTK_CONTAINER(ventana_), GTK_WIDGET(vista_));

  // The setup step: the tray icon starts with the default window icon.
  if (opciones_.bandeja) {
    const auto local = carpeta_local();
    if (!local) return std::unexpected(local.error());
    bandeja_ = std::make_unique<Bandeja>(
        *local / "iconos", [this](std::string_view id) { menu_bandeja(id); },
        [this](bool alcanzable) { al_cambiar_bandeja(alcanzable); });
    if (auto creada = bandeja_->crear(plataforma::icono(false)); !creada) return creada;
  }

  gtk_widget_show_all(GTK_WIDGET(ventana_));
  webkit_web_view_load_uri(vista_, inicio_pagina.data());
  return {};
}

Escritorio::~Escritorio() {
  flujos_->cortar();
  despachador_.reset();
  bandeja_.reset();
  if (ventana_) {
    g_signal_handlers_disconnect_by_data(ventana_, this);
    if (!ventana_destruida_) gtk_widget_destroy(GTK_WIDGET(ventana_));
    g_object_unref(ventana_);
  }
  if (contexto_) g_object_unref(contexto_);
}

std::expected<std::filesystem::path, std::string> Escritorio::carpeta_datos() const {
  auto c = plataforma::carpetas_de_usuario();
  if (!c) return std::unexpected(c.error());
  return c->datos;
}

std::expected<std::filesystem::path, std::string> Escritorio::carpeta_local() const {
  auto c = plataforma::carpetas_de_usuario();
  if (!c) return std::unexpected(c.error());
  return c->local;
}

// GTK is touched on the main thread only: other threads post the work there and wait.
template <class F>
auto Escritorio::en_hilo_principal(F f) -> decltype(f()) {
  using R = decltype(f());
  if (std::this_thread::get_id() == hilo_principal_) return f();
  if (terminado_) return std::unexpected(std::string("La ventana de Zulk ya se cerró."));
  auto tarea = new std::packaged_task<R()>(std::move(f));
  auto futuro = tarea->get_future();
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer t) -> gboolean {
        (*static_cast<std::packaged_task<R()>*>(t))();
        return G_SOURCE_REMOVE;
      },
      tarea, [](gpointer t) { delete static_cast<std::packaged_task<R()>*>(t); });
  // The exit waits for tasks on the main thread: never wait for it without end.
  if (futuro.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    return std::unexpected(std::string("La ventana de Zulk no respondió."));
  return futuro.get();
}

std::expected<void, std::string> Escritorio::icono_ventana(const std::string& vista,
                                                           std::span<const unsigned char> rgba) {
  if (rgba.size() != plataforma::bytes_icono)
    return std::unexpected(std::string("El icono debe ser una imagen RGBA de 128 × 128 píxeles."));
  return en_hilo_principal(
      [this, vista,
       imagen = std::vector<unsigned char>(rgba.begin(), rgba.end())]() -> std::expected<void, std::string> {
        if (vista != vista_principal || ventana_destruida_)
          return std::unexpected(fmt::format("No existe la ventana «{}».", vista));
        GdkPixbuf* p = imagen_de(imagen);
        gtk_window_set_icon(ventana_, p);
        g_object_unref(p);
        return {};
      });
}

std::expected<bool, std::string> Escritorio::icono_bandeja(const std::string& id, std::span<const unsigned char> rgba) {
  if (rgba.size() != plataforma::bytes_icono)
    return std::unexpected(std::string("El icono debe ser una imagen RGBA de 128 × 128 píxeles."));
  return en_hilo_principal(
      [this, id, imagen = std::vector<unsigned char>(rgba.begin(), rgba.end())]() -> std::expected<bool, std::string> {
        if (id != "zulk" || !bandeja_) return false;
        if (auto puesto = bandeja_->poner_icono(imagen); !puesto) return std::unexpected(puesto.error());
        return true;
      });
}

void Escritorio::salir(int codigo) {
  if (std::this_thread::get_id() == hilo_principal_) return terminar(codigo);
  struct Pedido {
    Escritorio* e;
    int codigo;
  };
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        auto* pedido = static_cast<Pedido*>(p);
        pedido->e->terminar(pedido->codigo);
        return G_SOURCE_REMOVE;
      },
      new Pedido{this, codigo}, [](gpointer p) { delete static_cast<Pedido*>(p); });
}

void Escritorio::terminar(int codigo) {
  if (terminado_.exchange(true)) return;
  codigo_ = codigo;
  if (al_terminar_) al_terminar_();
}

void Escritorio::menu_bandeja(std::string_view id) {
  if (id == "show")
    mostrar_ventana();
  else if (id == "exit")
    salir(0);
}

void Escritorio::mostrar_ventana() {
  if (ventana_destruida_) return;
  gtk_widget_show(GTK_WIDGET(ventana_));
  gtk_window_deiconify(ventana_);
  gtk_window_present(ventana_);
}

bool Escritorio::al_cerrar_ventana() {
  const bool con_servidor = estado_->servidor_embebido.con([](const auto& servidor) { return servidor != nullptr; });
  if (!con_servidor) return false;
  // The workstations keep their server. Hidden only where the tray icon can bring the window
  // back; elsewhere a hidden window could never be reached again, so it is minimised.
  if (bandeja_ && bandeja_->alcanzable())
    gtk_widget_hide(GTK_WIDGET(ventana_));
  else
    gtk_window_iconify(ventana_);
  return true;
}

// The notification area went away (its panel ended) while the window was hidden: the window
// comes back minimised, so that the program stays within reach.
void Escritorio::al_cambiar_bandeja(bool alcanzable) {
  if (alcanzable || ventana_destruida_ || gtk_widget_get_visible(GTK_WIDGET(ventana_))) return;
  gtk_window_iconify(ventana_);
  gtk_widget_show(GTK_WIDGET(ventana_));
}

void Escritorio::cerrar() {
  flujos_->cortar();
  if (!ventana_destruida_) gtk_widget_hide(GTK_WIDGET(ventana_));
}

void Escritorio::retirar_bandeja() {
  if (bandeja_) bandeja_->retirar();
}

std::optional<comandos::Resultado> Escritorio::operacion(std::string_view nombre, const comandos::Json& argumentos) {
  const auto nulo = [] { return comandos::Resultado(comandos::TextoJson::nulo()); };
  if (ventana_destruida_) return std::nullopt;
  if (nombre == "minimizar") {
    gtk_window_iconify(ventana_);
    return nulo();
  }
  if (nombre == "alternar_maximizar") {
    if (gtk_window_is_maximized(ventana_))
      gtk_window_unmaximize(ventana_);
    else
      gtk_window_maximize(ventana_);
    return nulo();
  }
  if (nombre == "cerrar") {
    gtk_window_close(ventana_);  // the same close request as a frame's button, so the same handler
    return nulo();
  }
  if (nombre == "maximizada") return comandos::TextoJson::de(static_cast<bool>(gtk_window_is_maximized(ventana_)));
  if (nombre == "version") return comandos::TextoJson::de(ZULK_VERSION);
  if (nombre == "arrastrar") {
    // The page asks on its title bar's mousedown; the drag starts where the pointer is now,
    // and only while the button is still held.
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(ventana_));
    GdkDevice* puntero =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(ventana_))));
    gint x = 0, y = 0;
    GdkModifierType estado{};
    if (w && puntero) {
      gdk_device_get_position(puntero, nullptr, &x, &y);
      gdk_window_get_device_position(w, puntero, nullptr, nullptr, &estado);
      if (estado & GDK_BUTTON1_MASK) gtk_window_begin_move_drag(ventana_, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
    }
    return nulo();
  }
  // SUNAT's exchange-rate query page, at the program's own setting.
  if (nombre == "abrir_sunat") {
    if (opciones_.abrir_externo) opciones_.abrir_externo(cambios::url_portal_cotizaciones());
    return nulo();
  }
  if (nombre == "abrir_externo") {
    const auto it = argumentos.is_object() ? argumentos.find("url") : argumentos.end();
    if (it == argumentos.end() || !it->is_string() || destino_de(it->get<std::string>()) != Destino::externo)
      return comandos::fallo("Solo se abren direcciones http y https.");
    if (opciones_.abrir_externo) opciones_.abrir_externo(it->get<std::string>());
    return nulo();
  }
  return std::nullopt;
}

}  // namespace zulk::ventana
