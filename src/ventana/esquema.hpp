// The page's own scheme zulk://app/: its files, the command calls and the window's own calls.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "comandos/despacho.hpp"
#include "plataforma/pagina.hpp"
#include "ventana/flujo.hpp"

namespace zulk::ventana {

inline constexpr std::string_view vista_principal = "main";

// The label of a web view, as calls carry it; "" for a view nobody labelled.
void etiquetar(WebKitWebView* vista, std::string_view etiqueta);
std::string etiqueta_de(WebKitWebView* vista);

// Only the view "main", on the host "app", with no foreign Origin, may call anything.
bool llamada_admitida(std::string_view etiqueta, std::string_view anfitrion, const char* origen);

// The largest body a command's call may carry.
std::uint64_t limite_cuerpo(std::string_view comando);

using Archivos = std::function<std::optional<plataforma::ArchivoPagina>(std::string_view ruta)>;

// A window operation by name; none when there is no such operation.
using Plataforma =
    std::function<std::optional<comandos::Resultado>(std::string_view operacion, const comandos::Json& argumentos)>;

class Esquema {
 public:
  Esquema(Archivos archivos, comandos::Despachador& despachador, Plataforma plataforma, std::shared_ptr<Flujos> flujos);
  void registrar(WebKitWebContext* contexto);

 private:
  static void atender(WebKitURISchemeRequest* pedido, gpointer datos);
  void atender_pedido(WebKitURISchemeRequest* pedido);
  void servir_archivo(WebKitURISchemeRequest* pedido, std::string_view ruta);
  void llamar(WebKitURISchemeRequest* pedido, std::string_view nombre, bool es_plataforma, bool admitida);

  Archivos archivos_;
  comandos::Despachador& despachador_;
  Plataforma plataforma_;
  std::shared_ptr<Flujos> flujos_;
};

}  // namespace zulk::ventana
