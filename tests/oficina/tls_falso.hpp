// A stand-in for another office server on loopback: it answers PostgreSQL's TLS request with
// `respuesta` and, for 'S', completes the handshake with its own certificate, then hangs up.
#pragma once

#include <arpa/inet.h>
#include <sys/socket.h>

#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "comun/sin_sigpipe.hpp"
#include "db/certificado.hpp"
#include "plataforma/descriptor.hpp"

namespace zulk::pruebas {

class ServidorTlsFalso {
 public:
  explicit ServidorTlsFalso(char respuesta = 'S') : respuesta_(respuesta) {
    pem = *db::crear_certificado("Otro servidor");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof a;
    if (bind(s_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s_.get(), 8) != 0 ||
        getsockname(s_.get(), reinterpret_cast<sockaddr*>(&a), &largo) != 0)
      throw std::runtime_error("listener");
    puerto = ntohs(a.sin_port);
    hilo_ = std::thread([this] { atender(); });
  }
  ~ServidorTlsFalso() {
    fin_ = true;
    shutdown(s_.get(), SHUT_RDWR);
    hilo_.join();
  }

  db::CertificadoPem pem;
  std::uint16_t puerto = 0;

 private:
  void atender() {
    const comun::SinSigpipe sin_sigpipe;
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    BIO* c = BIO_new_mem_buf(pem.certificado.data(), static_cast<int>(pem.certificado.size()));
    BIO* k = BIO_new_mem_buf(pem.clave.data(), static_cast<int>(pem.clave.size()));
    X509* x = PEM_read_bio_X509(c, nullptr, nullptr, nullptr);
    EVP_PKEY* clave = PEM_read_bio_PrivateKey(k, nullptr, nullptr, nullptr);
    SSL_CTX_use_certificate(ctx, x);
    SSL_CTX_use_PrivateKey(ctx, clave);
    while (!fin_) {
      plataforma::Descriptor cliente(accept(s_.get(), nullptr, nullptr));
      if (!cliente) continue;
      char pedido[8];
      if (recv(cliente.get(), pedido, sizeof pedido, MSG_WAITALL) != 8) continue;
      send(cliente.get(), &respuesta_, 1, MSG_NOSIGNAL);
      if (respuesta_ != 'S') continue;
      SSL* ssl = SSL_new(ctx);
      SSL_set_fd(ssl, cliente.get());
      if (SSL_accept(ssl) == 1) SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    X509_free(x);
    EVP_PKEY_free(clave);
    BIO_free(c);
    BIO_free(k);
    SSL_CTX_free(ctx);
  }

  char respuesta_;
  plataforma::Descriptor s_{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  std::atomic<bool> fin_{false};
  std::thread hilo_;
};

}  // namespace zulk::pruebas
