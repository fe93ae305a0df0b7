// The headless transport over Boost.Beast: the one translation unit that includes Beast.
// The listener accepts on the main thread's event loop; each connection is served by a
// thread of its own, with blocking reads and writes that end at a deadline. At most
// `conexiones_maximas` are kept: a newcomer takes the slot of a connection that is only
// waiting, so that idle or half-sent ones never keep a caller with the token out. A
// command's progress and final lines are written as HTTP chunks by the command's task.
#include "plataforma/sin_ventana.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <span>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>

#include "comandos/cuerpo.hpp"
#include "comandos/limites.hpp"
#include "comun/http.hpp"
#include "plataforma/carpetas.hpp"
#include "plataforma/descriptor.hpp"
#include "plataforma/pagina.hpp"

namespace zulk::plataforma {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Reloj = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr auto plazo_cabecera = 10s;          // a request's head, once it is awaited
constexpr auto espera_entre_pedidos = 120s;   // a kept-alive connection with nothing to do
constexpr auto plazo_por_paso = 30s;          // each read of a body, each write of a reply
constexpr auto plazo_descarte = 2s;           // what a refused client still sends
constexpr std::size_t conexiones_maximas = 64;
constexpr std::size_t trozo_de_cuerpo = 64 * 1024;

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

std::string_view vista(beast::string_view s) { return {s.data(), s.size()}; }

// Waits until `fd` is ready for `eventos` or `fin` passes.
bool esperar_listo(int fd, short eventos, Reloj::time_point fin) {
  for (;;) {
    const auto falta = std::chrono::ceil<std::chrono::milliseconds>(fin - Reloj::now()).count();
    if (falta <= 0) return false;
    pollfd p{fd, eventos, 0};
    const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(falta, 60'000)));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// Writes all of `partes`, waiting at most `paso` for each bit of progress.
bool enviar(int fd, std::span<const asio::const_buffer> partes, Reloj::duration paso) {
  std::vector<iovec> v;
  for (const auto& p : partes)
    if (p.size()) v.push_back({const_cast<void*>(p.data()), p.size()});
  std::size_t desde = 0;
  while (desde < v.size()) {
    msghdr m{};
    m.msg_iov = v.data() + desde;
    m.msg_iovlen = std::min<std::size_t>(v.size() - desde, IOV_MAX);
    const ssize_t n = ::sendmsg(fd, &m, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && esperar_listo(fd, POLLOUT, Reloj::now() + paso)) continue;
      return false;
    }
    auto hecho = static_cast<std::size_t>(n);
    while (desde < v.size() && hecho >= v[desde].iov_len) hecho -= v[desde++].iov_len;
    if (desde < v.size()) {
      v[desde].iov_base = static_cast<char*>(v[desde].iov_base) + hecho;
      v[desde].iov_len -= hecho;
    }
  }
  return true;
}

// A connected socket as Beast's blocking stream: every read and write ends at a deadline,
// either one point in time (a request's head) or a time per step (a body that keeps moving).
class Enchufe {
 public:
  explicit Enchufe(std::shared_ptr<Descriptor> fd) : fd_(std::move(fd)) {}

  void hasta(Reloj::time_point fin) {
    fin_ = fin;
    paso_.reset();
  }
  void por_paso(Reloj::duration paso) { paso_ = paso; }
  bool esperar(short eventos) { return esperar_listo(fd_->get(), eventos, fin()); }
  int fd() const { return fd_->get(); }
  const std::shared_ptr<Descriptor>& descriptor() const { return fd_; }

  template <class Buffers>
  std::size_t read_some(const Buffers& buffers, beast::error_code& ec) {
    iovec v[16];
    int cuantos = 0;
    for (auto b : beast::buffers_range_ref(buffers)) {
      if (cuantos == 16) break;
      if (b.size()) v[cuantos++] = {b.data(), b.size()};
    }
    ec = {};
    if (cuantos == 0) return 0;
    for (;;) {
      const ssize_t n = ::readv(fd(), v, cuantos);
      if (n > 0) return static_cast<std::size_t>(n);
      if (n == 0) {
        ec = asio::error::eof;
        return 0;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (esperar(POLLIN)) continue;
        ec = beast::error::timeout;
        return 0;
      }
      ec = beast::error_code(errno, beast::system_category());
      return 0;
    }
  }
  template <class Buffers>
  std::size_t read_some(const Buffers& buffers) {
    beast::error_code ec;
    const std::size_t n = read_some(buffers, ec);
    if (ec) throw beast::system_error(ec);
    return n;
  }

  template <class Buffers>
  std::size_t write_some(const Buffers& buffers, beast::error_code& ec) {
    std::vector<asio::const_buffer> partes;
    std::size_t total = 0;
    for (auto b : beast::buffers_range_ref(buffers)) {
      partes.emplace_back(b.data(), b.size());
      total += b.size();
    }
    ec = {};
    if (!enviar(fd(), partes, paso_.value_or(plazo_por_paso))) ec = beast::error::timeout;
    return ec ? 0 : total;
  }
  template <class Buffers>
  std::size_t write_some(const Buffers& buffers) {
    beast::error_code ec;
    const std::size_t n = write_some(buffers, ec);
    if (ec) throw beast::system_error(ec);
    return n;
  }

 private:
  Reloj::time_point fin() const { return paso_ ? Reloj::now() + *paso_ : fin_; }

  std::shared_ptr<Descriptor> fd_;
  Reloj::time_point fin_ = Reloj::now();
  std::optional<Reloj::duration> paso_;
};

std::string cabecera_de_respuesta(bool por_trozos, bool mantener) {
  std::string h =
      "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nCache-Control: no-store\r\n"
      "X-Content-Type-Options: nosniff\r\n";
  if (por_trozos) h += "Transfer-Encoding: chunked\r\n";
  if (!mantener) h += "Connection: close\r\n";
  return h + "\r\n";
}

// One call's reply stream: NDJSON lines as chunks, then the last chunk. The head goes out
// with the first line and the last chunk with the final line, each in one write.
class RespuestaHttp final : public comandos::Respuesta {
 public:
  // An HTTP/1.0 client gets the lines unframed and the connection closed after them.
  RespuestaHttp(std::shared_ptr<Descriptor> fd, unsigned version, bool mantener)
      : fd_(std::move(fd)), por_trozos_(version >= 11), mantener_(mantener && version >= 11) {}

  void avance(std::string_view avance_json) override {
    escribir(R"({"avance":)", comandos::TextoJson::prestado(nullptr, avance_json), false);
  }
  void terminar(bool ok, std::string_view valor_json) override {
    terminar(ok, comandos::TextoJson::prestado(nullptr, valor_json));
  }
  void terminar(bool ok, const comandos::TextoJson& valor) override {
    escribir(ok ? R"({"ok":)" : R"({"error":)", valor, true);
  }

  // Waits for the final line; true when the connection may read the next request.
  bool esperar() {
    std::unique_lock lock(m_);
    terminado_cv_.wait(lock, [&] { return terminado_; });
    return !roto_ && mantener_;
  }

 private:
  // A value in several pieces (a large JSON string) goes out piece by piece, the line's start
  // with the first and its end with the last.
  void escribir(std::string_view prefijo, const comandos::TextoJson& valor, bool final) noexcept {
    std::lock_guard lock(m_);
    if (terminado_) return;
    try {
      if (!roto_) {
        std::string cabecera = abierta_ ? std::string() : cabecera_de_respuesta(por_trozos_, mantener_);
        abierta_ = true;
        std::string marco = por_trozos_ ? fmt::format("{:x}\r\n", prefijo.size() + valor.largo() + 2) : "";
        const std::string_view cierre = !por_trozos_ ? "}\n" : final ? "}\n\r\n0\r\n\r\n" : "}\n\r\n";
        valor.escribir([&](std::string_view trozo, bool ultimo) {
          if (roto_) return;
          const asio::const_buffer partes[] = {asio::buffer(cabecera), asio::buffer(marco), asio::buffer(prefijo),
                                               asio::buffer(trozo), asio::buffer(ultimo ? cierre : std::string_view())};
          roto_ = !enviar(fd_->get(), partes, plazo_por_paso);
          cabecera.clear();
          marco.clear();
          prefijo = {};
        });
      }
    } catch (...) {
      roto_ = true;
    }
    if (final) {
      terminado_ = true;
      terminado_cv_.notify_all();
    }
  }

  std::shared_ptr<Descriptor> fd_;
  const bool por_trozos_;
  const bool mantener_;
  std::mutex m_;
  std::condition_variable terminado_cv_;
  bool abierta_ = false;
  bool terminado_ = false;
  bool roto_ = false;
};

using Parser = http::request_parser<http::buffer_body>;

// Hands the body to `recibir` piece by piece; stops early when it returns false.
beast::error_code leer_cuerpo(Enchufe& enchufe, beast::flat_buffer& buffer, Parser& parser,
                              const std::function<bool(std::string_view)>& recibir) {
  std::vector<char> trozo(trozo_de_cuerpo);
  enchufe.por_paso(plazo_por_paso);
  while (!parser.is_done()) {
    parser.get().body().data = trozo.data();
    parser.get().body().size = trozo.size();
    beast::error_code ec;
    http::read(enchufe, buffer, parser, ec);
    if (ec == http::error::need_buffer) ec = {};
    if (ec) return ec;
    const std::size_t n = trozo.size() - parser.get().body().size;
    if (n && !recibir(std::string_view(trozo.data(), n))) break;
  }
  return {};
}

}  // namespace

struct PuenteHttp::Impl {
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

  // Answers a call it will not run and closes the connection without reading the rest of
  // the request: what still arrives is thrown away for a moment, so that the close does not
  // reset the connection before the client has the answer.
  static void rechazar(Enchufe& enchufe, unsigned version, std::string_view valor_json) {
    RespuestaHttp(enchufe.descriptor(), version, false).terminar(false, valor_json);
    despedir(enchufe);
  }

  static void despedir(Enchufe& enchufe) {
    ::shutdown(enchufe.fd(), SHUT_WR);
    enchufe.hasta(Reloj::now() + plazo_descarte);
    char descarte[16 * 1024];
    beast::error_code ec;
    while (!ec) enchufe.read_some(asio::buffer(descarte), ec);
  }

  // Returns whether the connection may read another request.
  bool servir_pagina(Enchufe& enchufe, const http::request<http::buffer_body>& pedido, bool sin_cuerpo) {
    std::string_view ruta = vista(pedido.target());
    ruta = ruta.substr(0, ruta.find_first_of("?#"));
    const auto archivo = (pedido.method() == http::verb::get || pedido.method() == http::verb::head)
                             ? archivo_pagina(comun::decodificar_porcentajes(ruta))
                             : std::nullopt;
    http::response<http::string_body> res{archivo ? http::status::ok : http::status::not_found,
                                          pedido.version()};
    res.set(http::field::content_type, archivo ? std::string(archivo->tipo) : "text/plain; charset=utf-8");
    res.set("Content-Security-Policy", std::string(politica_contenido()));
    res.set("X-Content-Type-Options", "nosniff");
    res.set(http::field::cache_control, "no-cache");
    // A request body the page never sends is not read: the connection ends after the answer.
    res.keep_alive(pedido.keep_alive() && sin_cuerpo);
    if (pedido.method() != http::verb::head) res.body() = archivo ? std::string(archivo->contenido) : "No encontrado";
    res.prepare_payload();
    enchufe.por_paso(plazo_por_paso);
    beast::error_code ec;
    http::write(enchufe, res, ec);
    if (ec) return false;
    if (!res.keep_alive()) despedir(enchufe);
    return res.keep_alive();
  }

  // Returns whether the connection may read another request.
  bool atender_pedido(Enchufe& enchufe, beast::flat_buffer& buffer, bool primero, Plazas::Plaza& plaza) {
    plaza.marcar(Plazas::Estado::espera);
    if (!primero && buffer.size() == 0) {
      enchufe.hasta(Reloj::now() + espera_entre_pedidos);
      if (!enchufe.esperar(POLLIN)) return false;
    }
    enchufe.hasta(Reloj::now() + plazo_cabecera);
    Parser parser;
    parser.header_limit(64 * 1024);
    // Any body the largest limit admits gets past the head; each command narrows it below.
    parser.body_limit(comandos::limite_maximo);
    beast::error_code ec;
    http::read_header(enchufe, buffer, parser, ec);
    if (ec) return false;

    const auto& cabecera = parser.get();
    const std::string_view destino = vista(cabecera.target());
    const bool es_comando = cabecera.method() == http::verb::post && destino.starts_with("/invocar/");
    const bool es_plataforma = cabecera.method() == http::verb::post && destino.starts_with("/plataforma/");
    const auto host_it = cabecera.find(http::field::host);
    const bool host_ok = cabecera.count(http::field::host) == 1 && anfitrion_valido(vista(host_it->value()));

    if (!es_comando && !es_plataforma) {
      if (!host_ok) {
        http::response<http::string_body> res{http::status::misdirected_request, cabecera.version()};
        res.set(http::field::content_type, "text/plain; charset=utf-8");
        res.body() = "Anfitrión no admitido";
        res.keep_alive(false);
        res.prepare_payload();
        enchufe.por_paso(plazo_por_paso);
        http::write(enchufe, res, ec);
        if (!ec) despedir(enchufe);
        return false;
      }
      return servir_pagina(enchufe, cabecera, parser.is_done());
    }

    const std::string comando = comun::decodificar_porcentajes(destino.substr(es_comando ? 9 : 12));
    const auto origen_it = cabecera.find(http::field::origin);
    const bool origen_ok = origen_it == cabecera.end() || (cabecera.count(http::field::origin) == 1 &&
                                                           origen_valido(vista(origen_it->value())));
    const auto token_it = cabecera.find("X-Zulk-Token");
    const bool token_ok = token_it != cabecera.end() && cabecera.count("X-Zulk-Token") == 1 &&
                          iguales_en_tiempo_constante(vista(token_it->value()), token);
    // Decided on the head alone: nothing of a refused call's body is ever read. Platform
    // operations exist only in the desktop window.
    if (!(es_comando && host_ok && origen_ok && token_ok)) {
      rechazar(enchufe, cabecera.version(), comandos::Fallo::mensaje(comandos::no_encontrado(comando)).json);
      return false;
    }
    // Proven by its head: from here to its reply's end this connection is never dropped.
    plaza.marcar(Plazas::Estado::comando);
    const std::uint64_t limite = comandos::limite_de_cuerpo(comando);
    const auto largo = parser.content_length();
    const auto demasiado_grande = comandos::Fallo::mensaje(comandos::solicitud_demasiado_grande).json;
    if (largo && *largo > limite) {
      rechazar(enchufe, cabecera.version(), demasiado_grande);
      return false;
    }
    parser.body_limit(limite);
    if (const auto espera = cabecera.find(http::field::expect);
        espera != cabecera.end() && beast::iequals(espera->value(), "100-continue")) {
      const std::string_view sigue = "HTTP/1.1 100 Continue\r\n\r\n";
      const asio::const_buffer parte = asio::buffer(sigue);
      if (!enviar(enchufe.fd(), std::span(&parte, 1), plazo_por_paso)) return false;
    }

    comandos::Llamada llamada;
    llamada.comando = comando;
    llamada.vista = "main";
    for (const auto& campo : cabecera) {
      std::string nombre(vista(campo.name_string()));
      for (auto& c : nombre) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      llamada.cabeceras.emplace_back(std::move(nombre), std::string(vista(campo.value())));
    }
    const unsigned version = cabecera.version();
    const bool mantener = cabecera.keep_alive();

    std::optional<std::string> negativa;
    if (comando == "guardar_reporte") {
      // The one command that takes the file itself as its body.
      if (largo) llamada.cuerpo.reserve(*largo);
      ec = leer_cuerpo(enchufe, buffer, parser, [&](std::string_view t) {
        llamada.cuerpo.append(t);
        return true;
      });
    } else {
      comandos::LectorArgumentos lector(largo.value_or(limite));
      ec = leer_cuerpo(enchufe, buffer, parser, [&](std::string_view t) { return lector.agregar(t); });
      if (!ec) {
        auto argumentos = lector.terminar();
        if (argumentos)
          llamada.argumentos = std::move(*argumentos);
        else
          negativa = comandos::Fallo::mensaje(argumentos.error()).json;
      }
    }
    if (ec == http::error::body_limit) negativa = demasiado_grande;
    if (negativa) {
      rechazar(enchufe, version, *negativa);
      return false;
    }
    if (ec) return false;  // the client went away or stalled: nobody to answer

    auto respuesta = std::make_shared<RespuestaHttp>(enchufe.descriptor(), version, mantener);
    llamada.respuesta = respuesta;
    if (!despachador->despachar(std::move(llamada)))
      respuesta->terminar(false, comandos::Fallo::mensaje(comandos::no_encontrado(comando)).json);
    return respuesta->esperar();
  }
};

PuenteHttp::PuenteHttp(std::string token, std::uint16_t puerto, std::shared_ptr<comandos::Despachador> despachador)
    : impl_(std::make_unique<Impl>(Impl{std::move(token), puerto, std::move(despachador)})) {}

PuenteHttp::~PuenteHttp() = default;

void PuenteHttp::atender(int fd, Plazas::Plaza plaza) noexcept {
  std::shared_ptr<Descriptor> descriptor;
  try {
    descriptor = std::make_shared<Descriptor>(fd);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    Enchufe enchufe(descriptor);
    beast::flat_buffer buffer;
    for (bool primero = true; impl_->atender_pedido(enchufe, buffer, primero, plaza); primero = false) {
    }
  } catch (const std::exception& e) {
    std::cerr << fmt::format("zulk: se cerró una conexión por un error interno: {}\n", e.what());
  } catch (...) {
    std::cerr << "zulk: se cerró una conexión por un error interno\n";
  }
  // The slot goes first: a slot names its socket by number, which the close frees for reuse.
  plaza = Plazas::Plaza();
  if (!descriptor) ::close(fd);
}

namespace {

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

// Accepts while a connection can have a slot; an accept that fails (no descriptors left,
// say) is tried again after a pause, once a waiting connection was dropped if there was one,
// so the listener never goes deaf.
struct Escucha : std::enable_shared_from_this<Escucha> {
  explicit Escucha(std::shared_ptr<asio::io_context> io) : io(std::move(io)), aceptor(*this->io), pausa(*this->io) {}

  std::shared_ptr<asio::io_context> io;  // first: it outlives the acceptor and the timer
  tcp::acceptor aceptor;
  asio::steady_timer pausa;
  std::shared_ptr<PuenteHttp> puente;
  std::shared_ptr<Plazas> plazas;

  static std::shared_ptr<Escucha> crear(std::shared_ptr<asio::io_context> io) {
    auto e = std::make_shared<Escucha>(std::move(io));
    // Called from the connection threads, which may outlive the listener.
    e->plazas = Plazas::crear(conexiones_maximas, [debil = std::weak_ptr<Escucha>(e)] {
      if (auto yo = debil.lock()) asio::post(yo->aceptor.get_executor(), [yo] { yo->aceptar(); });
    });
    return e;
  }

  void aceptar() {
    aceptor.async_accept([yo = shared_from_this()](const beast::error_code& error, tcp::socket socket) {
      yo->aceptada(error, std::move(socket));
    });
  }

  void reintentar(std::chrono::milliseconds tras) {
    pausa.expires_after(tras);
    pausa.async_wait([yo = shared_from_this()](const beast::error_code& error) {
      if (!error) yo->aceptar();
    });
  }

  void aceptada(const beast::error_code& error, tcp::socket socket) {
    if (error == asio::error::operation_aborted) return;
    if (error) {
      const bool sin_recursos = error == asio::error::no_descriptors || error.value() == ENFILE ||
                                error == asio::error::no_buffer_space || error == asio::error::no_memory;
      return reintentar(sin_recursos && !plazas->desalojar() ? 100ms : 10ms);
    }
    beast::error_code ec;
    socket.set_option(tcp::no_delay(true), ec);
    const int fd = socket.release(ec);
    if (ec) return aceptar();
    try {
      std::thread([puente = puente, fd, plaza = plazas->entrar(fd)]() mutable {
        puente->atender(fd, std::move(plaza));
      }).detach();
    } catch (const std::system_error&) {
      ::close(fd);  // no thread to serve it (its slot is gone already): the client sees the close
      return reintentar(100ms);
    }
    // Otherwise the slots call back once one frees.
    if (plazas->admite_otra()) aceptar();
  }
};

}  // namespace

int ejecutar_sin_ventana(std::shared_ptr<app::AppState> estado, comandos::Tabla tabla,
                         std::optional<std::uint16_t> puerto, std::function<void(Aplicacion&)> al_salir) {
  // Connection threads may outlive this frame until the process ends: they share the loop.
  auto io = std::make_shared<asio::io_context>();
  int codigo_salida = 0;
  AplicacionSinVentana app([&codigo_salida, io](int codigo) {
    codigo_salida = codigo;
    asio::post(*io, [io] { io->stop(); });
  });
  auto despachador = std::make_shared<comandos::Despachador>(std::move(tabla), app, estado);

  auto escucha = Escucha::crear(io);
  auto& aceptor = escucha->aceptor;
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
  const std::uint16_t escuchado = aceptor.local_endpoint().port();
  const std::string token = token_nuevo();
  escucha->puente = std::make_shared<PuenteHttp>(token, escuchado, despachador);

  asio::signal_set senales(*io, SIGTERM, SIGINT, SIGHUP);
  senales.async_wait([io](const beast::error_code& error, int) {
    if (!error) io->stop();
  });

  escucha->aceptar();
  std::cout << fmt::format("http://127.0.0.1:{}/#token={}", escuchado, token) << std::endl;
  io->run();

  aceptor.close(ec);
  al_salir(app);
  return codigo_salida;
}

}  // namespace zulk::plataforma
