// The notification-area icon "zulk" and its two-item menu, over libayatana-appindicator.
#pragma once

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace zulk::ventana {

class Bandeja {
 public:
  // `menu` gets the chosen item's identifier ("show", "exit"); `conexion` is told when a
  // notification area takes or drops the icon.
  Bandeja(std::filesystem::path carpeta_iconos, std::function<void(std::string_view)> menu,
          std::function<void(bool)> conexion);
  ~Bandeja();
  Bandeja(const Bandeja&) = delete;
  Bandeja& operator=(const Bandeja&) = delete;

  std::expected<void, std::string> crear(std::span<const unsigned char> rgba);
  std::expected<void, std::string> poner_icono(std::span<const unsigned char> rgba);
  void retirar();

  // True while a notification area shows the icon, so that a hidden window can come back.
  bool alcanzable() const { return conectada_; }
  // The icon's name as the indicator holds it; "" once withdrawn.
  std::string icono() const;
  GtkMenu* menu() const { return menu_; }

 private:
  static void al_elegir(GtkMenuItem* item, gpointer datos);
  static void al_cambiar_conexion(AppIndicator*, gboolean conectada, gpointer datos);

  std::filesystem::path carpeta_;
  std::function<void(std::string_view)> menu_elegido_;
  std::function<void(bool)> conexion_;
  GtkMenu* menu_ = nullptr;
  AppIndicator* indicador_ = nullptr;
  std::string icono_;
  bool conectada_ = false;
};

}  // namespace zulk::ventana
