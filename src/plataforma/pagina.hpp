// The built page, embedded in the program: files by path and their content types.
#pragma once

#include <optional>
#include <string_view>

namespace zulk::plataforma {

struct ArchivoPagina {
  std::string_view contenido;
  std::string_view tipo;  // Content-Type
};

// `ruta` is the request path ("/", "/assets/x.js"); "/" serves "/index.html".
// Paths with no file give none (the transports answer 404).
std::optional<ArchivoPagina> archivo_pagina(std::string_view ruta);

// The Content-Security-Policy both transports send with the page.
std::string_view politica_contenido();

}  // namespace zulk::plataforma
