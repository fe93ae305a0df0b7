// Builds the application state and the command table and hands them to the window, or,
// with --headless, to the loopback HTTP transport. Nothing here reads settings or the database.
#include "app/run.hpp"

#include <sodium.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "app/salida.hpp"
#include "comandos/despacho.hpp"
#include "plataforma/sin_ventana.hpp"
#include "ventana/ventana.hpp"

namespace zulk::app {

namespace {

struct Opciones {
  bool sin_ventana = false;
  std::optional<std::uint16_t> puerto;
};

std::optional<Opciones> leer_opciones(int argc, char** argv) {
  Opciones o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--headless") {
      o.sin_ventana = true;
    } else if (a == "--port" && i + 1 < argc) {
      const std::string_view v = argv[++i];
      std::uint16_t p = 0;
      const auto [fin, ec] = std::from_chars(v.data(), v.data() + v.size(), p);
      if (ec != std::errc() || fin != v.data() + v.size()) {
        std::fprintf(stderr, "zulk: puerto inválido: %.*s\n", static_cast<int>(v.size()), v.data());
        return std::nullopt;
      }
      o.puerto = p;
    } else {
      std::fprintf(stderr, "zulk: opción desconocida: %s\nUso: zulk [--headless [--port N]]\n", argv[i]);
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace

int run(int argc, char** argv) {
  const auto opciones = leer_opciones(argc, argv);
  if (!opciones) return 2;
  if (sodium_init() < 0) {
    std::fputs("Error al iniciar Zulk\n", stderr);
    return 1;
  }
  auto estado = std::make_shared<AppState>();
  auto al_terminar = [estado](plataforma::Aplicacion&) { al_salir(*estado); };
  if (opciones->sin_ventana)
    return plataforma::ejecutar_sin_ventana(estado, comandos::tabla_de_comandos(), opciones->puerto, al_terminar);
  return ventana::ejecutar(estado, comandos::tabla_de_comandos(), al_terminar);
}

}  // namespace zulk::app
