// Keeps the main view on the page's origin and hands outside web addresses to the system.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

namespace zulk::ventana {

inline constexpr std::string_view origen_pagina = "zulk://app";
inline constexpr std::string_view inicio_pagina = "zulk://app/";

enum class Destino {
  propio,   // the page's own origin: the view may load it
  externo,  // an http or https address: the system's browser opens it
  ninguno,  // anything else: refused
};

Destino destino_de(std::string_view uri);

// Opens an http or https address with xdg-open (argv, no shell); false when refused or failed.
bool abrir_con_sistema(const std::string& url);
// Opens an absolute folder path the same way.
bool abrir_carpeta_con_sistema(const std::string& carpeta);

using AbrirExterno = std::function<void(const std::string& url)>;

// Connects decide-policy, create and load-failed of `vista`; `abrir` must outlive the view.
void proteger_navegacion(WebKitWebView* vista, const AbrirExterno* abrir);

}  // namespace zulk::ventana
