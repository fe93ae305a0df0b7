// The relay's NaCl box: X25519 key pairs, the shared box key, and messages laid out as
// nonce, authenticator and ciphertext.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace zulk::sire {

inline constexpr std::string_view mensaje_no_verificado = "No se pudo verificar el mensaje del servidor de Zulk";

inline constexpr std::size_t largo_nonce = 24;
inline constexpr std::size_t largo_mac = 16;
inline constexpr std::size_t largo_clave = 32;

// 32 secret bytes, wiped when dropped; never copied.
class Secreto {
 public:
  Secreto() = default;
  Secreto(const Secreto&) = delete;
  Secreto& operator=(const Secreto&) = delete;
  ~Secreto();
  unsigned char* datos() { return bytes_.data(); }
  const unsigned char* datos() const { return bytes_.data(); }

 private:
  std::array<unsigned char, largo_clave> bytes_{};
};

// A key pair: a secret from the system's random source and its public X25519 product.
struct ParClaves {
  Secreto secreta;
  std::string publica;  // 32 bytes
};
void nuevo_par(ParClaves& par);

// The precomputed box key of one's secret and the peer's public key.
class CajaSire {
 public:
  const Secreto& clave() const { return clave_; }
  Secreto& clave() { return clave_; }

 private:
  Secreto clave_;
};

// Refuses a peer key of another length, and a low-order one whose shared point is zero.
std::expected<void, std::string> caja_sire(CajaSire& caja, std::string_view publica_par, const Secreto& propia);

// nonce (24 fresh random bytes) | authenticator (16) | ciphertext.
std::string sellar(const CajaSire& caja, std::string_view texto);
// The same with a given nonce, for known-answer checks.
std::string sellar(const CajaSire& caja, std::string_view texto, std::string_view nonce);
// The authenticator is checked, in constant time, before anything is decrypted.
std::expected<std::string, std::string> abrir(const CajaSire& caja, std::string_view sellado);

}  // namespace zulk::sire
