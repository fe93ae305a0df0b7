// libFuzzer target for the update channel's reader: the first byte picks the envelope's
// verification of the rest as a body, or the rest signed as `datos` with a fixed key, so that
// the publication's reader and rules run behind a good signature too. Whatever verifies must
// keep every rule and read back from its written form.
// scripts/fuzz replay | scripts/fuzz run canal_actualizacion 600
// fuentes: src/actualizaciones/canal.cpp src/comun/base64.cpp src/db/semver.cpp
// bibliotecas: -lfmt -lsodium
#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "actualizaciones/canal.hpp"
#include "comun/base64.hpp"

namespace {

struct Clave {
  unsigned char publica[crypto_sign_PUBLICKEYBYTES];
  unsigned char secreta[crypto_sign_SECRETKEYBYTES];
  std::string texto;
  Clave() {
    if (sodium_init() < 0) std::abort();
    unsigned char semilla[crypto_sign_SEEDBYTES] = {7};
    crypto_sign_seed_keypair(publica, secreta, semilla);
    texto = zulk::comun::a_base64(std::string_view(reinterpret_cast<char*>(publica), sizeof publica));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  static const Clave clave;
  if (n == 0) return 0;
  const std::string_view resto(reinterpret_cast<const char*>(datos + 1), n - 1);
  std::string cuerpo;
  if (datos[0] & 1) {
    unsigned char firma[crypto_sign_BYTES];
    crypto_sign_detached(firma, nullptr, reinterpret_cast<const unsigned char*>(resto.data()), resto.size(),
                         clave.secreta);
    nlohmann::ordered_json j;
    j["datos"] = std::string(resto);
    j["firma"] = zulk::comun::a_base64(std::string_view(reinterpret_cast<char*>(firma), sizeof firma));
    cuerpo = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } else {
    cuerpo = std::string(resto);
  }
  auto p = zulk::actualizaciones::verificar_publicacion(cuerpo, clave.texto);
  if (!p) return 0;
  if (p->destino != zulk::actualizaciones::destino_canal || p->bytes < 1 ||
      p->bytes > zulk::actualizaciones::tope_instalador || p->sha256.size() != 64 || p->notas.size() > 2048)
    std::abort();
  auto otra = zulk::actualizaciones::leer_publicacion(zulk::actualizaciones::escribir_publicacion(*p));
  if (!otra || !(*otra == *p)) std::abort();
  (void)zulk::actualizaciones::es_version_nueva(*p, "0.2.3");
  return 0;
}
