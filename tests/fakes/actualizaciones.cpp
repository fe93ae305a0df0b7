// The fake update server: OpenSSL over plain sockets, one thread per connection, one
// request per connection, so that every misbehaviour is a few lines.
#include "fakes/actualizaciones.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "comun/base64.hpp"
#include "comun/hex.hpp"
#include "comun/openssl.hpp"

namespace zulk::pruebas {

namespace fs = std::filesystem;

namespace {

using comun::Liberar;
using Clave = comun::ClaveEvp;
using Certificado = comun::CertificadoX509;

// Turns a failed setup step into an exception that names it. The connection threads don't use it,
// since an exception leaving a thread would end the whole test program.
void exigir(bool bien, const char* que) {
  if (!bien) throw std::runtime_error(std::string("fake_actualizaciones: ") + que);
}

void extension(X509* x, X509* emisor, int nid, const char* valor) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, emisor, x, nullptr, nullptr, 0);
  X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
  // Position -1 appends. The certificate keeps its own copy, so the extension must still be freed
  // here.
  exigir(e && X509_add_ext(x, e, -1) == 1, "extension");
  X509_EXTENSION_free(e);
}

// With no issuer the result is a self-signed CA; with one it is a server certificate. The key goes
// into the certificate and the signer's private key signs it, so for the CA both are the same.
Certificado certificado(EVP_PKEY* clave, const char* nombre, X509* emisor, EVP_PKEY* firmante) {
  Certificado x(X509_new());
  // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
  exigir(x && X509_set_version(x.get(), 2) == 1, "X509_new");
  // The mask keeps the serial positive even where long has 32 bits.
  ASN1_INTEGER_set(X509_get_serialNumber(x.get()), static_cast<long>(randombytes_random() & 0x7fffffff));
  // Starting an hour in the past tolerates small clock differences.
  X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x.get()), 86400L * 30);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(x.get()), "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(nombre), -1, -1, 0);
  // A self-signed certificate copies its own subject here, so the subject must be set first.
  X509_set_issuer_name(x.get(), X509_get_subject_name(emisor ? emisor : x.get()));
  X509_set_pubkey(x.get(), clave);
  X509* de = emisor ? emisor : x.get();
  if (!emisor) {
    extension(x.get(), de, NID_basic_constraints, "critical,CA:TRUE");
    extension(x.get(), de, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    extension(x.get(), de, NID_basic_constraints, "critical,CA:FALSE");
    // Clients that connect to an IP address check it against this entry, not against the common
    // name.
    extension(x.get(), de, NID_subject_alt_name, "IP:127.0.0.1");
    extension(x.get(), de, NID_ext_key_usage, "serverAuth");
  }
  // Signing comes last because the signature covers every field set above.
  exigir(X509_sign(x.get(), firmante, EVP_sha256()) > 0, "X509_sign");
  return x;
}

// Sends everything in pieces of at most 65536 bytes, as SSL_write takes an int length: 100000
// bytes go as 65536 and 34464. False means that the client left or the send timed out.
bool escribir_todo(SSL* ssl, std::string_view datos) {
  while (!datos.empty()) {
    const int n = SSL_write(ssl, datos.data(), static_cast<int>(std::min<std::size_t>(datos.size(), 1 << 16)));
    if (n <= 0) return false;
    datos.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

const char* frase(int estado) {
  switch (estado) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Estado";
  }
}

}  // namespace

// Shared by the server object, the accepting thread and each connection thread, and destroyed with
// its last holder, so a slow connection never outlives it. The mutex guards the stop flag, the
// counter, the version, the responses and the request list. The context, socket and folder are set
// before any thread starts and only read afterwards.
struct FakeActualizaciones::Estado {
  SSL_CTX* ctx = nullptr;
  int escucha = -1;
  fs::path carpeta;
  std::mutex m;
  // Serves two waits: paused or slow responses wait for the stop flag, and the server's destructor
  // waits for the open connections to end.
  std::condition_variable cv;
  bool parar = false;
  int abiertas = 0;
  std::string version;
  Respuesta canal, instalador;
  std::vector<std::string> pedidos;
  std::thread aceptador;

  // Also cleans up after a constructor that threw halfway, which is why each resource is checked
  // first. The error code keeps a failed removal from throwing.
  ~Estado() {
    if (ctx) SSL_CTX_free(ctx);
    if (escucha >= 0) ::close(escucha);
    std::error_code ec;
    if (!carpeta.empty()) fs::remove_all(carpeta, ec);
  }

  void atender(int fd) {
    // Limits each read and write to ten seconds, so a silent client can't hold its thread for
    // ever.
    timeval plazo{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &plazo, sizeof plazo);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &plazo, sizeof plazo);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    bool limpio = false;
    if (SSL_accept(ssl) == 1) limpio = responder(ssl);
    // TLS's closing message tells the client that the response was complete, so it is sent only
    // then.
    if (limpio) SSL_shutdown(ssl);
    // SSL_set_fd leaves the socket in the caller's hands, so freeing the session doesn't close it.
    SSL_free(ssl);
    ::close(fd);
  }

  // False when the connection must end abruptly, without TLS's closing message.
  bool responder(SSL* ssl) {
    std::string pedido;
    char b[4096];
    // Reads up to the blank line that ends the headers, or until 65536 bytes have arrived; a
    // request body is not interpreted.
    while (pedido.find("\r\n\r\n") == std::string::npos && pedido.size() < 65536) {
      const int n = SSL_read(ssl, b, sizeof b);
      if (n <= 0) return false;
      pedido.append(b, static_cast<std::size_t>(n));
    }
    // In "GET /beta.json HTTP/1.1" the spaces are at 3 and 14, so the path is the 10 characters
    // from position 4.
    const auto espacio = pedido.find(' '), otro = pedido.find(' ', espacio + 1);
    const std::string ruta = pedido.substr(espacio + 1, otro - espacio - 1);
    Respuesta r;
    {
      // The response is copied under the lock and sent without it, so a slow download blocks
      // nobody and a test can change the next response meanwhile.
      std::lock_guard l(m);
      pedidos.push_back(ruta);
      if (ruta == "/beta.json") r = canal;
      else if (ruta == "/Zulk-Setup-" + version + ".exe") r = instalador;
      else r = Respuesta::de("no existe"), r.estado = 404;
    }
    std::string cabeza = "HTTP/1.1 " + std::to_string(r.estado) + " " + frase(r.estado) + "\r\nConnection: close\r\n";
    // The declared length is independent of the body, so a response can omit it or state a
    // different one.
    if (r.largo) cabeza += "Content-Length: " + std::to_string(*r.largo) + "\r\n";
    // Extra headers must bring their own line endings, because only the final blank line is added
    // here.
    cabeza += r.cabeceras + "\r\n";
    if (!escribir_todo(ssl, cabeza)) return false;
    std::string_view cuerpo = r.cuerpo;
    if (r.pausa) {
      if (!escribir_todo(ssl, cuerpo.substr(0, *r.pausa))) return false;
      std::unique_lock l(m);
      // Holds the connection open after the partial body until the wait runs out or the server
      // stops, and then drops it.
      cv.wait_for(l, r.espera, [&] { return parar; });
      return false;
    }
    if (r.cortar) {
      escribir_todo(ssl, cuerpo.substr(0, *r.cortar));
      return false;
    }
    if (r.ritmo.count() == 0) return escribir_todo(ssl, cuerpo);
    // Waits after each piece, the last included: 40000 bytes go as 16384, 16384 and 7232, with
    // three waits. A wait that returns true means the server is stopping.
    for (std::size_t i = 0; i < cuerpo.size(); i += 16384) {
      if (!escribir_todo(ssl, cuerpo.substr(i, 16384))) return false;
      std::unique_lock l(m);
      if (cv.wait_for(l, r.ritmo, [&] { return parar; })) return false;
    }
    return true;
  }
};

FakeActualizaciones::FakeActualizaciones(std::string version, std::string instalador)
    : estado_(std::make_shared<Estado>()) {
  // The throwaway CA and the server's certificate for 127.0.0.1 that it signs.
  Clave clave_ca(EVP_EC_gen("P-256")), clave_servidor(EVP_EC_gen("P-256"));
  exigir(clave_ca && clave_servidor, "EVP_EC_gen");
  Certificado ca = certificado(clave_ca.get(), "CA de prueba de Zulk", nullptr, clave_ca.get());
  Certificado hoja = certificado(clave_servidor.get(), "127.0.0.1", ca.get(), clave_ca.get());
  std::string plantilla = (fs::temp_directory_path() / "zulk-fake-actualizaciones-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs this writable string, which then holds
  // the real path.
  exigir(::mkdtemp(plantilla.data()) != nullptr, "mkdtemp");
  estado_->carpeta = plantilla;
  ca_ = (estado_->carpeta / "ca.pem").string();
  FILE* f = std::fopen(ca_.c_str(), "w");
  exigir(f && PEM_write_X509(f, ca.get()) == 1, "ca.pem");
  std::fclose(f);

  estado_->ctx = SSL_CTX_new(TLS_server_method());
  // The context takes its own references, so the local certificate and key can be released when
  // the constructor ends.
  exigir(estado_->ctx && SSL_CTX_use_certificate(estado_->ctx, hoja.get()) == 1 &&
             SSL_CTX_use_PrivateKey(estado_->ctx, clave_servidor.get()) == 1,
         "SSL_CTX");

  estado_->escucha = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays at zero, so the system picks a free one and getsockname reads it back. Several
  // servers can therefore run at once.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t largo = sizeof a;
  exigir(estado_->escucha >= 0 && ::bind(estado_->escucha, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
             ::listen(estado_->escucha, 64) == 0 &&
             ::getsockname(estado_->escucha, reinterpret_cast<sockaddr*>(&a), &largo) == 0,
         "listen");
  base_ = "https://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  // Must come before the accepting thread starts, so that the first request already finds a
  // version and its responses.
  publicar(version, std::move(instalador));

  estado_->aceptador = std::thread([e = estado_] {
    for (;;) {
      {
        std::lock_guard l(e->m);
        if (e->parar) return;
      }
      pollfd p{e->escucha, POLLIN, 0};
      // Waking every 100 ms lets the loop notice the stop flag; a plain accept could block until
      // another client came.
      if (::poll(&p, 1, 100) <= 0) continue;
      const int fd = ::accept4(e->escucha, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      {
        // Counted before the connection's thread starts, so the destructor can't see zero while
        // one is about to run.
        std::lock_guard l(e->m);
        ++e->abiertas;
      }
      std::thread([e, fd] {
        e->atender(fd);
        std::lock_guard l(e->m);
        --e->abiertas;
        e->cv.notify_all();
      }).detach();
    }
  });
}

FakeActualizaciones::~FakeActualizaciones() {
  {
    std::lock_guard l(estado_->m);
    estado_->parar = true;
    estado_->cv.notify_all();
  }
  // Joined without holding the mutex, which the accepting thread needs to read the flag. After
  // this no new connection can be added to the count.
  estado_->aceptador.join();
  std::unique_lock l(estado_->m);
  // The wait is bounded; a connection still running afterwards keeps the shared state alive by
  // itself.
  estado_->cv.wait_for(l, std::chrono::seconds(20), [&] { return estado_->abiertas == 0; });
}

Firmante::Firmante() {
  // sodium_init returns 1 when it was already initialised, so only a negative value is a failure.
  exigir(sodium_init() >= 0, "sodium_init");
  unsigned char publica[crypto_sign_PUBLICKEYBYTES], secreta[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(publica, secreta);
  clave_ = comun::a_base64(std::string_view(reinterpret_cast<char*>(publica), sizeof publica));
  secreta_.assign(reinterpret_cast<char*>(secreta), sizeof secreta);
  // The secret key now lives only in the member, which the destructor wipes in turn.
  sodium_memzero(secreta, sizeof secreta);
}

Firmante::~Firmante() { sodium_memzero(secreta_.data(), secreta_.size()); }

std::string Firmante::firma(std::string_view datos) const {
  unsigned char f[crypto_sign_BYTES];
  crypto_sign_detached(f, nullptr, reinterpret_cast<const unsigned char*>(datos.data()), datos.size(),
                       reinterpret_cast<const unsigned char*>(secreta_.data()));
  return comun::a_base64(std::string_view(reinterpret_cast<char*>(f), sizeof f));
}

// The data travels as a JSON string, not as a nested object, so the client recovers exactly the
// bytes that were signed. Writing an object out again could change spacing or key order and break
// the signature.
std::string Firmante::sobre(std::string_view datos) const {
  nlohmann::ordered_json j;
  j["datos"] = datos;
  j["firma"] = firma(datos);
  return j.dump();
}

std::string publicacion(std::string_view version, std::string_view notas, std::uint64_t bytes, std::string_view sha256,
                        std::string_view destino) {
  nlohmann::ordered_json j;
  j["destino"] = destino;
  j["version"] = version;
  j["notas"] = notas;
  j["bytes"] = bytes;
  j["sha256"] = sha256;
  return j.dump();
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char d[32];
  EVP_Digest(bytes.data(), bytes.size(), d, nullptr, EVP_sha256(), nullptr);
  return comun::a_hex(std::string_view(reinterpret_cast<char*>(d), sizeof d));
}

void FakeActualizaciones::canal(Respuesta r) {
  std::lock_guard l(estado_->m);
  estado_->canal = std::move(r);
}

void FakeActualizaciones::instalador(Respuesta r) {
  std::lock_guard l(estado_->m);
  estado_->instalador = std::move(r);
}

// The hash and signature are computed first; then the version and both responses change under one
// lock, so no request sees a new channel with an old installer. This also replaces whatever canal
// or instalador had set.
void FakeActualizaciones::publicar(std::string_view version, std::string instalador) {
  instalador_bytes_ = std::move(instalador);
  const std::string datos =
      publicacion(version, "Novedades de Zulk " + std::string(version) + ":\n- Correcciones.", instalador_bytes_.size(),
                  sha256_hex(instalador_bytes_));
  std::lock_guard l(estado_->m);
  estado_->version = std::string(version);
  estado_->canal = Respuesta::de(firmante_.sobre(datos));
  estado_->instalador = Respuesta::de(instalador_bytes_);
}

// Uses the bytes last published, so it still gives the announced hash after instalador has put a
// different response in place.
std::string FakeActualizaciones::sha_publicado() const { return sha256_hex(instalador_bytes_); }

std::vector<std::string> FakeActualizaciones::pedidos() const {
  std::lock_guard l(estado_->m);
  return estado_->pedidos;
}

}  // namespace zulk::pruebas
