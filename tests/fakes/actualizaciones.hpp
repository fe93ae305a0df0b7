// A loopback HTTPS update server for tests: a throwaway CA made at start, a fresh signing
// key, the channel `beta.json` and the installer, and misbehaviour on demand.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zulk::pruebas {

// One answer of the fake. `largo`: the declared Content-Length (none: the body ends when
// the connection closes). `cortar`: bytes of the body sent before the connection drops.
// `pausa`: bytes sent before the answer stalls for `espera`.
struct Respuesta {
  int estado = 200;
  std::string cuerpo;
  std::optional<std::size_t> largo;
  std::optional<std::size_t> cortar;
  std::optional<std::size_t> pausa;
  std::chrono::milliseconds espera{0};
  std::chrono::milliseconds ritmo{0};  // a pause after each 16 KiB of the body
  std::string cabeceras;  // extra header lines, each ending in "\r\n"

  static Respuesta de(std::string cuerpo) {
    Respuesta r;
    r.largo = cuerpo.size();
    r.cuerpo = std::move(cuerpo);
    return r;
  }
};

// A fresh Ed25519 publishing key and what it signs.
class Firmante {
 public:
  Firmante();
  ~Firmante();
  Firmante(const Firmante&) = delete;
  const std::string& clave() const { return clave_; }  // the public key, base64
  std::string firma(std::string_view datos) const;    // base64 of 64 bytes
  // {"datos": <datos as a JSON string>, "firma": ...}
  std::string sobre(std::string_view datos) const;

 private:
  std::string clave_, secreta_;
};

// The publication's JSON text, keys in table order.
std::string publicacion(std::string_view version, std::string_view notas, std::uint64_t bytes, std::string_view sha256,
                        std::string_view destino = "zulk-windows-x64-beta-v1");
std::string sha256_hex(std::string_view bytes);

class FakeActualizaciones {
 public:
  // Serves `version` signed with a fresh key and `instalador` as its installer.
  FakeActualizaciones(std::string version, std::string instalador);
  ~FakeActualizaciones();
  FakeActualizaciones(const FakeActualizaciones&) = delete;

  const std::string& base() const { return base_; }  // "https://127.0.0.1:PORT"
  const std::string& ca() const { return ca_; }      // the CA's PEM file
  const std::string& clave() const { return firmante_.clave(); }
  const Firmante& firmante() const { return firmante_; }

  // What is served, replaced whole.
  void canal(Respuesta r);
  void instalador(Respuesta r);
  void publicar(std::string_view version, std::string instalador);
  const std::string& cuerpo_instalador() const { return instalador_bytes_; }
  std::string sha_publicado() const;

  // Paths requested so far, in order.
  std::vector<std::string> pedidos() const;

 private:
  struct Estado;
  std::shared_ptr<Estado> estado_;
  Firmante firmante_;
  std::string base_, ca_;
  std::string instalador_bytes_;
};

}  // namespace zulk::pruebas
