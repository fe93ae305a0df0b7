// libFuzzer target for the whole request path of the headless transport: the bytes of one
// connection (heads and bodies) go in through a socket pair, the answers come out and must be
// valid UTF-8, every command reply framed as whole NDJSON lines ending in one final line.
// scripts/fuzz replay | scripts/fuzz run puente 600
// fuentes: src/plataforma/sin_ventana.cpp src/plataforma/plazas.cpp src/plataforma/carpetas.cpp src/comandos/despacho.cpp src/comandos/cuerpo.cpp src/comandos/lector.cpp src/comandos/argumentos.cpp src/comandos/avance.cpp src/comandos/registros.cpp src/plataforma/uuid.cpp src/comun/utf8.cpp src/comun/cadena_json.cpp src/comun/http.cpp
// bibliotecas: -lfmt -lsodium -lcrypto -lpthread -lcurl
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "../comun/llamadas.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/despacho.hpp"
#include "comun/utf8.hpp"
#include "plataforma/pagina.hpp"
#include "plataforma/sin_ventana.hpp"

namespace zulk::plataforma {

// The page as the transport serves it, without the built page linked in.
std::optional<ArchivoPagina> archivo_pagina(std::string_view ruta) {
  if (ruta == "/" || ruta == "/index.html") return ArchivoPagina{"<!doctype html><p>Zulk</p>", "text/html; charset=utf-8"};
  return std::nullopt;
}
std::string_view politica_contenido() { return "default-src 'self'"; }

}  // namespace zulk::plataforma

namespace {

using namespace zulk;
using comandos::Contexto;
using comandos::Json;
using comandos::Resultado;
using comandos::TextoJson;

// Seeds in the corpus carry this token and Host 127.0.0.1:1.
constexpr std::string_view token = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

comandos::Tabla tabla() {
  comandos::Tabla t;
  t.agregar("eco", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(texto, ctx.llamada, "texto", std::string);
    return TextoJson::de(Json(texto));
  });
  t.agregar("datos", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(datos, ctx.llamada, "datos", Json);
    return TextoJson::de(datos);
  });
  t.agregar("periodo", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(periodo, ctx.llamada, "periodo", comandos::Periodo);
    return comandos::resultado_de(periodo);
  });
  t.agregar("avance", [](Contexto& ctx) -> Resultado {
    ZULK_ARGUMENTO(canal, ctx.llamada, "avance", comandos::Canal);
    comandos::avisar_avance(canal, "paso", 0, 2);
    comandos::avisar_avance(canal, "paso", 2, 2);
    return TextoJson::nulo();
  });
  t.agregar("guardar_reporte", [](Contexto& ctx) -> Resultado {
    const std::string* nombre = ctx.llamada.cabecera("x-reporte");
    return TextoJson::de(Json{{"bytes", ctx.llamada.cuerpo.size()}, {"nombre", nombre ? *nombre : ""}});
  });
  t.agregar("lanza", [](Contexto&) -> Resultado { throw std::runtime_error("\xff roto"); });
  return t;
}

struct Entorno {
  pruebas::AppFalsa app;
  std::shared_ptr<comandos::Despachador> despachador =
      std::make_shared<comandos::Despachador>(tabla(), app, std::make_shared<app::AppState>());
  plataforma::PuenteHttp puente{std::string(token), 1, despachador};
};

// The body of a chunked reply starting at `cuerpo`; none when the framing is broken.
std::optional<std::string> sin_trozos(std::string_view& resto) {
  std::string texto;
  for (;;) {
    const std::size_t fin = resto.find("\r\n");
    if (fin == std::string_view::npos) return std::nullopt;
    std::size_t largo = 0;
    for (char c : resto.substr(0, fin)) {
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return std::nullopt;
      largo = largo * 16 + static_cast<std::size_t>(d);
    }
    if (resto.size() < fin + 4 + largo || resto.substr(fin + 2 + largo, 2) != "\r\n") return std::nullopt;
    if (largo == 0) {
      resto.remove_prefix(fin + 4);
      return texto;
    }
    texto.append(resto.substr(fin + 2, largo));
    resto.remove_prefix(fin + 4 + largo);
  }
}

// Every command reply: whole lines, each one JSON object with one key, the last one final.
void comprobar(std::string_view salida) {
  if (!comun::es_utf8(salida)) __builtin_trap();
  constexpr std::string_view marca = "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\n";
  for (std::size_t i = salida.find(marca); i != std::string_view::npos; i = salida.find(marca, i + 1)) {
    std::string_view resto = salida.substr(i);
    const std::size_t cabeza = resto.find("\r\n\r\n");
    if (cabeza == std::string_view::npos) __builtin_trap();
    const bool por_trozos = resto.substr(0, cabeza).find("Transfer-Encoding: chunked") != std::string_view::npos;
    resto.remove_prefix(cabeza + 4);
    const auto cuerpo = por_trozos ? sin_trozos(resto) : std::optional<std::string>(std::string(resto));
    if (!cuerpo || cuerpo->empty() || cuerpo->back() != '\n') __builtin_trap();
    std::size_t desde = 0, finales = 0;
    while (desde < cuerpo->size()) {
      const std::size_t salto = cuerpo->find('\n', desde);
      const Json linea = Json::parse(cuerpo->substr(desde, salto - desde), nullptr, false);
      if (!linea.is_object() || linea.size() != 1) __builtin_trap();
      const std::string& clave = linea.begin().key();
      if (clave == "ok" || clave == "error") ++finales;
      else if (clave != "avance" || finales) __builtin_trap();
      desde = salto + 1;
    }
    if (finales != 1) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  static Entorno* entorno = new Entorno;  // lives for the whole run, like the program's
  int par[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par) != 0) return 0;
  std::string salida;
  std::thread cliente([&] {
    std::string_view entrada(reinterpret_cast<const char*>(datos), largo);
    while (!entrada.empty()) {
      const ssize_t n = send(par[0], entrada.data(), entrada.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      entrada.remove_prefix(static_cast<std::size_t>(n));
    }
    shutdown(par[0], SHUT_WR);
  });
  std::thread lector([&] {
    char b[65536];
    for (ssize_t n; (n = recv(par[0], b, sizeof b, 0)) > 0;) salida.append(b, static_cast<std::size_t>(n));
  });
  entorno->puente.atender(par[1]);  // closes par[1]
  cliente.join();
  lector.join();
  close(par[0]);
  comprobar(salida);
  return 0;
}
