// The tray icon: the indicator takes icons by name from a folder, so each image is written
// there once as a PNG named after its bytes (a new name is what makes hosts redraw it).
#include "ventana/bandeja.hpp"

#include <fmt/format.h>

#include <cstdint>

#include "plataforma/carpetas.hpp"
#include "plataforma/icono.hpp"

namespace zulk::ventana {

namespace {

constexpr struct {
  const char* id;
  const char* texto;
} items_menu[] = {{"show", "Abrir Zulk"}, {"exit", "Salir y desconectar los puestos"}};

std::string nombre_icono(std::span<const unsigned char> rgba) {
  std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (unsigned char b : rgba) h = (h ^ b) * 0x100000001b3ull;
  return fmt::format("zulk-{:016x}", h);
}

std::expected<void, std::string> escribir_png(const std::filesystem::path& ruta, std::span<const unsigned char> rgba) {
  std::error_code ec;
  if (std::filesystem::exists(ruta, ec)) return {};
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  GdkPixbuf* imagen = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, plataforma::lado_icono,
                                                plataforma::lado_icono, plataforma::lado_icono * 4);
  g_bytes_unref(bytes);
  // Written aside and renamed, so that a host never reads half a file.
  const auto temporal = ruta.string() + ".tmp";
  GError* error = nullptr;
  const bool hecho = gdk_pixbuf_save(imagen, temporal.c_str(), "png", &error, nullptr);
  g_object_unref(imagen);
  if (!hecho) {
    std::string texto = error->message;
    g_error_free(error);
    return std::unexpected(texto);
  }
  std::filesystem::rename(temporal, ruta, ec);
  if (ec) return std::unexpected(plataforma::texto_sistema(ec.value(), ruta));
  return {};
}

}  // namespace

Bandeja::Bandeja(std::filesystem::path carpeta_iconos, std::function<void(std::string_view)> menu,
                 std::function<void(bool)> conexion)
    : carpeta_(std::move(carpeta_iconos)), menu_elegido_(std::move(menu)), conexion_(std::move(conexion)) {}

Bandeja::~Bandeja() { retirar(); }

std::expected<void, std::string> Bandeja::crear(std::span<const unsigned char> rgba) {
  if (auto hecha = plataforma::crear_carpeta(carpeta_); !hecha) return hecha;
  icono_ = nombre_icono(rgba);
  if (auto escrito = escribir_png(carpeta_ / (icono_ + ".png"), rgba); !escrito) return escrito;

  menu_ = GTK_MENU(gtk_menu_new());
  g_object_ref_sink(menu_);
  for (const auto& item : items_menu) {
    GtkWidget* w = gtk_menu_item_new_with_label(item.texto);
    g_object_set_data(G_OBJECT(w), "zulk-id", const_cast<char*>(item.id));
    g_signal_connect(w, "activate", G_CALLBACK(al_elegir), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), w);
  }
  gtk_widget_show_all(GTK_WIDGET(menu_));

  indicador_ =
      app_indicator_new_with_path("zulk", icono_.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS, carpeta_.c_str());
  if (!indicador_) return std::unexpected(std::string("No se pudo crear el icono del área de notificación."));
  // The indicator has no tooltip of its own; hosts show the title in its place.
  app_indicator_set_title(indicador_, "Zulk");
  app_indicator_set_menu(indicador_, menu_);
  g_signal_connect(indicador_, APP_INDICATOR_SIGNAL_CONNECTION_CHANGED, G_CALLBACK(al_cambiar_conexion), this);
  app_indicator_set_status(indicador_, APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

std::expected<void, std::string> Bandeja::poner_icono(std::span<const unsigned char> rgba) {
  if (!indicador_) return std::unexpected(std::string("El icono del área de notificación ya no existe."));
  const auto nombre = nombre_icono(rgba);
  if (nombre == icono_) return {};
  if (auto escrito = escribir_png(carpeta_ / (nombre + ".png"), rgba); !escrito) return escrito;
  app_indicator_set_icon_full(indicador_, nombre.c_str(), "Zulk");
  icono_ = nombre;
  return {};
}

std::string Bandeja::icono() const {
  const char* nombre = indicador_ ? app_indicator_get_icon(indicador_) : nullptr;
  return nombre ? nombre : "";
}

void Bandeja::retirar() {
  if (indicador_) {
    g_signal_handlers_disconnect_by_data(indicador_, this);
    app_indicator_set_status(indicador_, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicador_);
    indicador_ = nullptr;
  }
  if (menu_) {
    gtk_widget_destroy(GTK_WIDGET(menu_));
    g_object_unref(menu_);
    menu_ = nullptr;
  }
  conectada_ = false;
}

void Bandeja::al_elegir(GtkMenuItem* item, gpointer datos) {
  auto* self = static_cast<Bandeja*>(datos);
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "zulk-id"));
  if (id && self->menu_elegido_) self->menu_elegido_(id);
}

void Bandeja::al_cambiar_conexion(AppIndicator*, gboolean conectada, gpointer datos) {
  auto* self = static_cast<Bandeja*>(datos);
  self->conectada_ = conectada;
  if (self->conexion_) self->conexion_(conectada);
}

}  // namespace zulk::ventana
