// The headless transport over Boost.Beast: the one translation unit that includes Beast.
// Each connection is served by a thread of its own with blocking reads; a command's
// progress and final lines are written as HTTP chunks by the command's task.
#include "plataforma/sin_ventana.hpp"

#include <openssl/crypto.h>
#include <sodium.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>

#include "comandos/limites.hpp"
#include "plataforma/carpetas.hpp"
#include "plataforma/pagina.hpp"

namespace zulk::plataforma {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX once; a malformed escape keeps the text as sent (it then names no command).
std::string decodificar_ruta(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int a = valor_hex(s[i + 1]);
      const int b = valor_hex(s[i + 2]);
      if (a >= 0 && b >= 0) {
        r.push_back(static_cast<char>(a * 16 + b));
        i += 2;
        continue;
      }
    }
    r.push_back(s[i]);
  }
  return r;
}

std::string token_nuevo() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

bool iguales_en_tiempo_constante(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

class AplicacionSinVentana final : public Aplicacion {
 public:
  explicit AplicacionSinVentana(std::function<void(int)> salir) : salir_(std::move(salir)) {}
  std::expected<std::filesystem::path, std::string> carpeta_datos() const override {
    auto c = carpetas_de_usuario();
    if (!c) return std::unexpected(c.error());
    return c->datos;
  }
  std::expected<std::filesystem::path, std::string> carpeta_local() const override {
    auto c = carpetas_de_usuario();
    if (!c) return std::unexpected(c.error());
    return c->local;
  }
  std::expected<void, std::string> icono_ventana(const std::string&, std::span<const unsigned char>) override {
    return std::unexpected(std::string("Zulk funciona sin ventana en este equipo."));
  }
  std::expected<bool, std::string> icono_bandeja(const std::string&, std::span<const unsigned char>) override {
    return false;
  }
  void salir(int codigo) override { salir_(codigo); }
  bool escritorio() const override { return false; }

 private:
  std::function<void(int)> salir_;
};

// One call's reply stream: NDJSON lines as chunks, then the last chunk.
class RespuestaHttp final : public comandos::Respuesta {
 public:
  explicit RespuestaHttp(tcp::socket& socket) : socket_(socket) {}

  void abrir(unsigned version, bool mantener) {
    http::response<http::empty_body> cabecera{http::status::ok, version};
    cabecera.set(http::field::content_type, "application/x-ndjson");
    cabecera.set(http::field::cache_control, "no-store");
    cabecera.set("X-Content-Type-Options", "nosniff");
    cabecera.keep_alive(mantener);
    cabecera.chunked(true);
    http::response_serializer<http::empty_body> serializador{cabecera};
    std::lock_guard lock(m_);
    beast::error_code ec;
    http::write_header(socket_, serializador, ec);
    if (ec) roto_ = true;
  }

  void avance(std::string_view avance_json) override {
    escribir(fmt::format("{{\"avance\":{}}}\n", avance_json), false);
  }

  void terminar(bool ok, std::string_view valor_json) override {
    escribir(fmt::format("{{\"{}\":{}}}\n", ok ? "ok" : "error", valor_json), true);
  }

  // Waits for the final line; the connection then reads the next request.
  bool esperar() {
    std::unique_lock lock(m_);
    terminado_cv_.wait(lock, [&] { return terminado_; });
    return !roto_;
  }

 private:
  void escribir(const std::string& linea, bool final) {
    std::lock_guard lock(m_);
    if (terminado_) return;
    if (!roto_) {
      beast::error_code ec;
      asio::write(socket_, http::make_chunk(asio::buffer(linea)), ec);
      if (!ec && final) asio::write(socket_, http::make_chunk_last(), ec);
      if (ec) roto_ = true;
    }
    if (final) {
      terminado_ = true;
      terminado_cv_.notify_all();
    }
  }

  tcp::socket& socket_;
  std::mutex m_;
  std::condition_variable terminado_cv_;
  bool terminado_ = false;
  bool roto_ = false;
};

struct Servidor {
  std::string token;
  std::uint16_t puerto = 0;
  std::shared_ptr<comandos::Despachador> despachador;

  bool anfitrion_valido(std::string_view host) const {
    return host == fmt::format("127.0.0.1:{}", puerto) || host == fmt::format("localhost:{}", puerto);
  }
  bool origen_valido(std::string_view origen) const {
    return origen == fmt::format("http://127.0.0.1:{}", puerto) ||
           origen == fmt::format("http://localhost:{}", puerto);
  }

  void servir_pagina(tcp::socket& socket, const http::request<http::string_body>& pedido) {
    std::string_view ruta(pedido.target().data(), pedido.target().size());
    ruta = ruta.substr(0, ruta.find_first_of("?#"));
    const auto archivo = (pedido.method() == http::verb::get || pedido.method() == http::verb::head)
                             ? archivo_pagina(decodificar_ruta(ruta))
                             : std::nullopt;
    http::response<http::string_body> res{archivo ? http::status::ok : http::status::not_found,
                                          pedido.version()};
    res.set(http::field::content_type, archivo ? std::string(archivo->tipo) : "text/plain; charset=utf-8");
    res.set("Content-Security-Policy", std::string(politica_contenido()));
    res.set("X-Content-Type-Options", "nosniff");
    res.set(http::field::cache_control, "no-cache");
    res.keep_alive(pedido.keep_alive());
    if (pedido.method() != http::verb::head) res.body() = archivo ? std::string(archivo->contenido) : "No encontrado";
    res.prepare_payload();
    beast::error_code ec;
    http::write(socket, res, ec);
  }

  // Returns whether the connection may read another request.
  bool atender(tcp::socket& socket, http::request<http::string_body>& pedido, std::string_view comando,
               bool admitida) {
    auto respuesta = std::make_shared<RespuestaHttp>(socket);
    respuesta->abrir(pedido.version(), pedido.keep_alive());
    comandos::Llamada llamada;
    llamada.comando = std::string(comando);
    llamada.vista = admitida ? "main" : "";
    llamada.respuesta = respuesta;
    for (const auto& campo : pedido) {
      std::string nombre(campo.name_string());
      for (auto& c : nombre) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      llamada.cabeceras.emplace_back(std::move(nombre), std::string(campo.value()));
    }
    bool pasar = admitida;
    if (pasar && comando == "guardar_reporte") {
      llamada.cuerpo = std::move(pedido.body());
    } else if (pasar) {
      const std::string& cuerpo = pedido.body();
      if (cuerpo.find_first_not_of(" \t\r\n") == std::string::npos) {
        llamada.argumentos = comandos::Json::object();
      } else {
        try {
          llamada.argumentos = comandos::Json::parse(cuerpo);
        } catch (const comandos::Json::exception& e) {
          respuesta->terminar(false, comandos::Json(e.what()).dump());
          pasar = false;
        }
      }
    }
    if (pasar && !despachador->despachar(std::move(llamada))) pasar = false, admitida = false;
    if (!admitida) respuesta->terminar(false, comandos::Json(comandos::no_encontrado(comando)).dump());
    return respuesta->esperar() && pedido.keep_alive();
  }

  void conexion(tcp::socket socket) {
    beast::flat_buffer buffer;
    for (;;) {
      http::request_parser<http::string_body> parser;
      parser.header_limit(64 * 1024);
      beast::error_code ec;
      http::read_header(socket, buffer, parser, ec);
      if (ec) return;
      const auto& cabecera = parser.get();
      std::string_view destino(cabecera.target().data(), cabecera.target().size());
      const bool es_comando = cabecera.method() == http::verb::post && destino.starts_with("/invocar/");
      const bool es_plataforma = cabecera.method() == http::verb::post && destino.starts_with("/plataforma/");
      std::string comando;
      if (es_comando) comando = decodificar_ruta(destino.substr(9));
      if (es_plataforma) comando = decodificar_ruta(destino.substr(12));
      parser.body_limit(comandos::limite_de_cuerpo(es_comando ? comando : std::string_view()));
      http::read(socket, buffer, parser, ec);
      if (ec) return;
      auto pedido = parser.release();
      const std::string_view host(pedido[http::field::host].data(), pedido[http::field::host].size());
      const auto origen_it = pedido.find(http::field::origin);
      const bool origen_ok = origen_it == pedido.end() ||
                             origen_valido(std::string_view(origen_it->value().data(), origen_it->value().size()));
      if (!es_comando && !es_plataforma) {
        if (!anfitrion_valido(host)) {
          http::response<http::string_body> res{http::status::misdirected_request, pedido.version()};
          res.set(http::field::content_type, "text/plain; charset=utf-8");
          res.body() = "Anfitrión no admitido";
          res.keep_alive(false);
          res.prepare_payload();
          http::write(socket, res, ec);
          return;
        }
        servir_pagina(socket, pedido);
        if (!pedido.keep_alive()) return;
        continue;
      }
      const auto token_it = pedido.find("X-Zulk-Token");
      const bool token_ok = token_it != pedido.end() &&
                            iguales_en_tiempo_constante(
                                std::string_view(token_it->value().data(), token_it->value().size()), token);
      // Platform operations exist only in the desktop window.
      const bool admitida = es_comando && anfitrion_valido(host) && origen_ok && token_ok;
      if (!atender(socket, pedido, comando, admitida)) return;
    }
  }
};

}  // namespace

int ejecutar_sin_ventana(std::shared_ptr<app::AppState> estado, comandos::Tabla tabla,
                         std::optional<std::uint16_t> puerto, std::function<void(Aplicacion&)> al_salir) {
  asio::io_context io;
  int codigo_salida = 0;
  AplicacionSinVentana app([&](int codigo) {
    codigo_salida = codigo;
    asio::post(io, [&io] { io.stop(); });
  });
  // Connection threads outlive this frame until the process ends: they share ownership.
  auto despachador = std::make_shared<comandos::Despachador>(std::move(tabla), app, estado);

  tcp::acceptor aceptor(io);
  beast::error_code ec;
  const tcp::endpoint punto(asio::ip::make_address_v4("127.0.0.1"), puerto.value_or(0));
  aceptor.open(punto.protocol(), ec);
  if (!ec) aceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) aceptor.bind(punto, ec);
  if (!ec) aceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    std::cerr << fmt::format("zulk: no se pudo escuchar en 127.0.0.1:{}: {}\n", puerto.value_or(0), ec.message());
    return 1;
  }

  auto servidor = std::make_shared<Servidor>(
      Servidor{token_nuevo(), aceptor.local_endpoint().port(), despachador});

  asio::signal_set senales(io, SIGTERM, SIGINT, SIGHUP);
  senales.async_wait([&](const beast::error_code& error, int) {
    if (!error) io.stop();
  });

  std::function<void()> aceptar = [&] {
    aceptor.async_accept([&](const beast::error_code& error, tcp::socket socket) {
      if (error) return;
      std::thread([servidor, s = std::move(socket)]() mutable { servidor->conexion(std::move(s)); }).detach();
      aceptar();
    });
  };
  aceptar();

  std::cout << fmt::format("http://127.0.0.1:{}/#token={}", servidor->puerto, servidor->token) << std::endl;
  io.run();

  aceptor.close(ec);
  al_salir(app);
  return codigo_salida;
}

}  // namespace zulk::plataforma
