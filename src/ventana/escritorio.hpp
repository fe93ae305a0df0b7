// The desktop application: the window "main" with its web view, the tray icon, and the
// application handle through which commands reach them.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/estado.hpp"
#include "comandos/despacho.hpp"
#include "plataforma/aplicacion.hpp"
#include "ventana/bandeja.hpp"
#include "ventana/esquema.hpp"
#include "ventana/flujo.hpp"
#include "ventana/navegacion.hpp"

namespace zulk::ventana {

struct Opciones {
  Archivos archivos = plataforma::archivo_pagina;
  AbrirExterno abrir_externo = [](const std::string& url) { abrir_con_sistema(url); };
  bool bandeja = true;
};

class Escritorio final : public plataforma::Aplicacion {
 public:
  // Builds everything and starts loading the page; GTK must be initialised on this thread,
  // which becomes the main thread. The error is the reason the shell could not be built.
  static std::expected<std::unique_ptr<Escritorio>, std::string> crear(std::shared_ptr<app::AppState> estado,
                                                                       comandos::Tabla tabla, Opciones opciones = {});
  ~Escritorio() override;
  Escritorio(const Escritorio&) = delete;
  Escritorio& operator=(const Escritorio&) = delete;

  // The application handle; callable from any thread.
  std::expected<std::filesystem::path, std::string> carpeta_datos() const override;
  std::expected<std::filesystem::path, std::string> carpeta_local() const override;
  std::expected<void, std::string> icono_ventana(const std::string& vista,
                                                 std::span<const unsigned char> rgba) override;
  std::expected<bool, std::string> icono_bandeja(const std::string& id, std::span<const unsigned char> rgba) override;
  void salir(int codigo) override;
  bool escritorio() const override { return true; }

  GtkWindow* ventana() const { return ventana_; }
  WebKitWebView* vista() const { return vista_; }
  WebKitWebContext* contexto() const { return contexto_; }
  Bandeja* bandeja() const { return bandeja_.get(); }

  // The loop should end once this is true: exit was asked for, or the window closed.
  bool terminado() const { return terminado_; }
  int codigo_salida() const { return codigo_; }
  void al_terminar(std::function<void()> f) { al_terminar_ = std::move(f); }

  // The tray menu's handler and the window's close handler, as the shell calls them.
  void menu_bandeja(std::string_view id);
  bool al_cerrar_ventana();  // true when the close is cancelled

  // At exit, before the exit callback: the window goes away and streaming replies are cut.
  void cerrar();
  // After the exit callback.
  void retirar_bandeja();

 private:
  Escritorio(std::shared_ptr<app::AppState> estado, comandos::Tabla tabla, Opciones opciones);
  std::expected<void, std::string> preparar();
  void terminar(int codigo);
  void mostrar_ventana();
  void al_cambiar_bandeja(bool alcanzable);
  std::optional<comandos::Resultado> operacion(std::string_view nombre, const comandos::Json& argumentos);
  template <class F>
  auto en_hilo_principal(F f) -> decltype(f());

  std::shared_ptr<app::AppState> estado_;
  Opciones opciones_;
  std::thread::id hilo_principal_ = std::this_thread::get_id();
  std::shared_ptr<Flujos> flujos_ = std::make_shared<Flujos>();
  std::unique_ptr<comandos::Despachador> despachador_;
  std::unique_ptr<Esquema> esquema_;
  WebKitWebContext* contexto_ = nullptr;
  GtkWindow* ventana_ = nullptr;  // a reference of ours: valid after destruction, marked by ventana_destruida_
  WebKitWebView* vista_ = nullptr;
  std::unique_ptr<Bandeja> bandeja_;
  bool ventana_destruida_ = false;
  std::atomic<bool> terminado_{false};
  int codigo_ = 0;
  std::function<void()> al_terminar_;
};

}  // namespace zulk::ventana
