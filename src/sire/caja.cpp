// X25519 and XSalsa20-Poly1305 from libsodium, with the relay's own message layout.
#include "sire/caja.hpp"

#include <sodium.h>

#include <cstdlib>
#include <mutex>

namespace zulk::sire {

namespace {

void iniciar() {
  static std::once_flag hecho;
  // A failure here (no random source) ends the program inside libsodium's first call anyway.
  std::call_once(hecho, [] {
    // sodium_init gives 0 on the first success and 1 when the library is already set up, so only a
    // negative result counts as failure.
    if (sodium_init() < 0) std::abort();
  });
}

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

}  // namespace

// A plain memset just before the bytes go out of scope could be optimised away; sodium_memzero is
// made not to be.
Secreto::~Secreto() { sodium_memzero(bytes_.data(), bytes_.size()); }

void nuevo_par(ParClaves& par) {
  iniciar();
  randombytes_buf(par.secreta.datos(), largo_clave);
  // The string gets its 32 bytes first, because crypto_scalarmult_base writes through the bare
  // pointer and cannot grow it.
  par.publica.assign(largo_clave, '\0');
  crypto_scalarmult_base(bytes(par.publica), par.secreta.datos());
}

std::expected<void, std::string> caja_sire(CajaSire& caja, std::string_view publica_par, const Secreto& propia) {
  iniciar();
  // crypto_box_beforenm takes no length and reads 32 bytes whatever it is given, so the size is
  // settled first.
  if (publica_par.size() != largo_clave) return std::unexpected(std::string(mensaje_no_verificado));
  if (crypto_box_beforenm(caja.clave().datos(), bytes(publica_par), propia.datos()) != 0)
    return std::unexpected(std::string(mensaje_no_verificado));
  return {};
}

std::string sellar(const CajaSire& caja, std::string_view texto, std::string_view nonce) {
  // A 10-byte text gives 50 bytes: the nonce at 0, the authenticator at 24 and the ciphertext from
  // 40 on.
  std::string r(largo_nonce + largo_mac + texto.size(), '\0');
  r.replace(0, largo_nonce, nonce.substr(0, largo_nonce));
  unsigned char* p = bytes(r);
  crypto_box_detached_afternm(p + largo_nonce + largo_mac, p + largo_nonce, bytes(texto), texto.size(), p,
                              caja.clave().datos());
  return r;
}

std::string sellar(const CajaSire& caja, std::string_view texto) {
  iniciar();
  std::string nonce(largo_nonce, '\0');
  randombytes_buf(bytes(nonce), nonce.size());
  return sellar(caja, texto, nonce);
}

std::expected<std::string, std::string> abrir(const CajaSire& caja, std::string_view sellado) {
  iniciar();
  // An authentic message of exactly 40 bytes opens as an empty text; with fewer, the subtraction
  // below would wrap to a huge size.
  if (sellado.size() < largo_nonce + largo_mac) return std::unexpected(std::string(mensaje_no_verificado));
  const unsigned char* p = bytes(sellado);
  std::string texto(sellado.size() - largo_nonce - largo_mac, '\0');
  if (crypto_box_open_detached_afternm(bytes(texto), p + largo_nonce + largo_mac, p + largo_nonce, texto.size(), p,
                                       caja.clave().datos()) != 0)
    return std::unexpected(std::string(mensaje_no_verificado));
  return texto;
}

}  // namespace zulk::sire
