// Reads the page blob that the build links in (see cmake/empaquetar_pagina.cpp).
#include "plataforma/pagina.hpp"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

extern "C" {
extern const char zulk_pagina_inicio[] __attribute__((weak));
extern const char zulk_pagina_fin[] __attribute__((weak));
}

namespace zulk::plataforma {

namespace {

std::string_view tipo_de(std::string_view ruta) {
  static const std::pair<std::string_view, std::string_view> tipos[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"}, {".svg", "image/svg+xml"}, {".png", "image/png"},
      {".ico", "image/x-icon"}, {".woff2", "font/woff2"}, {".woff", "font/woff"},
      {".ttf", "font/ttf"}, {".wasm", "application/wasm"}, {".map", "application/json"},
      {".txt", "text/plain; charset=utf-8"}};
  for (const auto& [ext, tipo] : tipos)
    if (ruta.ends_with(ext)) return tipo;
  return "application/octet-stream";
}

std::uint64_t leer_numero(const char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// The blob is read once; a damaged blob gives an empty page rather than a crash.
const std::map<std::string, std::string_view, std::less<>>& indice() {
  static const auto mapa = [] {
    std::map<std::string, std::string_view, std::less<>> m;
    if (!zulk_pagina_inicio || !zulk_pagina_fin) return m;
    const char* p = zulk_pagina_inicio;
    const char* fin = zulk_pagina_fin;
    constexpr std::string_view firma = "ZKPG1\n";
    if (static_cast<std::size_t>(fin - p) < firma.size() || std::memcmp(p, firma.data(), firma.size()) != 0)
      return m;
    p += firma.size();
    while (fin - p >= 4) {
      const auto largo_nombre = leer_numero(p, 4);
      p += 4;
      if (static_cast<std::uint64_t>(fin - p) < largo_nombre + 8) break;
      std::string nombre(p, largo_nombre);
      p += largo_nombre;
      const auto largo = leer_numero(p, 8);
      p += 8;
      if (static_cast<std::uint64_t>(fin - p) < largo) break;
      m.emplace(std::move(nombre), std::string_view(p, largo));
      p += largo;
    }
    return m;
  }();
  return mapa;
}

}  // namespace

std::optional<ArchivoPagina> archivo_pagina(std::string_view ruta) {
  if (ruta.empty() || ruta == "/") ruta = "/index.html";
  const auto& m = indice();
  const auto it = m.find(ruta);
  if (it == m.end()) return std::nullopt;
  return ArchivoPagina{it->second, tipo_de(ruta)};
}

std::string_view politica_contenido() {
  return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; "
         "worker-src 'self' blob:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'; "
         "form-action 'none'";
}

}  // namespace zulk::plataforma
