// Argon2id hashing with libsodium, the PHC encoding written by hand, and the SCRAM-SHA-256
// verifier that PostgreSQL stores, built with OpenSSL.
#include "auth/credenciales.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <sodium.h>

#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "comun/base64.hpp"

namespace zulk::auth {

namespace {

constexpr unsigned memoria_kib = 19456;
constexpr unsigned pasadas = 2;
constexpr std::size_t bytes_sal = 16;
constexpr std::size_t bytes_hash = 32;
constexpr int iteraciones_scram = 16384;
// A stored string may name any parameters; beyond these a verification would tie up the
// server for nothing, so it is refused instead.
constexpr unsigned memoria_maxima_kib = 1u << 20;
constexpr unsigned pasadas_maximas = 64;

bool iniciar_sodium() {
  static const bool listo = sodium_init() >= 0;
  return listo;
}

std::string hex(const unsigned char* datos, std::size_t n) {
  static constexpr char cifras[] = "0123456789abcdef";
  std::string t;
  t.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    t += cifras[datos[i] >> 4];
    t += cifras[datos[i] & 15];
  }
  return t;
}

std::array<unsigned char, SHA256_DIGEST_LENGTH> sha256(std::string_view texto) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> d{};
  SHA256(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), d.data());
  return d;
}

// PHC's B64: the standard alphabet without padding.
std::string b64_phc(const unsigned char* datos, std::size_t n) {
  std::string t(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL_NO_PADDING), '\0');
  sodium_bin2base64(t.data(), t.size(), datos, n, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
  t.resize(t.size() - 1);  // the terminating NUL
  return t;
}

std::optional<std::string> de_b64_phc(std::string_view t) {
  if (t.empty()) return std::nullopt;
  std::string bin(t.size(), '\0');
  std::size_t n = 0;
  const char* fin = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bin.data()), bin.size(), t.data(), t.size(), nullptr, &n,
                        &fin, sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
      fin != t.data() + t.size())
    return std::nullopt;
  bin.resize(n);
  return bin;
}

// Standard base64 with padding, as PostgreSQL writes its verifiers.
std::string b64(const unsigned char* datos, std::size_t n) {
  return comun::a_base64({reinterpret_cast<const char*>(datos), n});
}

std::optional<unsigned> numero(std::string_view t) {
  unsigned v = 0;
  if (t.empty() || (t.size() > 1 && t[0] == '0')) return std::nullopt;
  auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || fin != t.data() + t.size()) return std::nullopt;
  return v;
}

std::vector<std::string_view> partir(std::string_view t, char separador) {
  std::vector<std::string_view> partes;
  for (;;) {
    const auto p = t.find(separador);
    partes.push_back(t.substr(0, p));
    if (p == std::string_view::npos) return partes;
    t.remove_prefix(p + 1);
  }
}

std::string codificar(const Phc& p) {
  return "$" + p.algoritmo + "$v=" + std::to_string(p.version) + "$m=" + std::to_string(p.memoria) +
         ",t=" + std::to_string(p.pasadas) + ",p=" + std::to_string(p.carriles) + "$" +
         b64_phc(reinterpret_cast<const unsigned char*>(p.sal.data()), p.sal.size()) + "$" +
         b64_phc(reinterpret_cast<const unsigned char*>(p.hash.data()), p.hash.size());
}

}  // namespace

std::expected<std::string, std::string> hash_clave_app(std::string_view clave) {
  if (!iniciar_sodium()) return std::unexpected(std::string("No se pudo iniciar libsodium."));
  Phc p{"argon2id", 0x13, memoria_kib, pasadas, 1, std::string(bytes_sal, '\0'), std::string(bytes_hash, '\0')};
  randombytes_buf(p.sal.data(), p.sal.size());
  if (crypto_pwhash_argon2id(reinterpret_cast<unsigned char*>(p.hash.data()), p.hash.size(), clave.data(),
                             clave.size(), reinterpret_cast<const unsigned char*>(p.sal.data()), pasadas,
                             std::size_t{memoria_kib} * 1024, crypto_pwhash_argon2id_ALG_ARGON2ID13) != 0)
    return std::unexpected(std::string("No se pudo calcular el hash de la contraseña."));
  return codificar(p);
}

std::expected<Phc, std::string> leer_phc(std::string_view texto) {
  const auto invalido = std::unexpected(std::string("Hash inválido"));
  if (!texto.starts_with('$')) return invalido;
  auto partes = partir(texto.substr(1), '$');
  Phc p;
  std::size_t i = 0;
  if (partes.size() != 4 && partes.size() != 5) return invalido;
  p.algoritmo = std::string(partes[i++]);
  if (p.algoritmo != "argon2id" && p.algoritmo != "argon2i" && p.algoritmo != "argon2d") return invalido;
  p.version = 0x10;  // PHC: a string without "v=" is of the first version
  if (partes.size() == 5) {
    if (!partes[i].starts_with("v=")) return invalido;
    auto v = numero(partes[i++].substr(2));
    if (!v) return invalido;
    p.version = *v;
  }
  auto parametros = partir(partes[i++], ',');
  if (parametros.size() != 3) return invalido;
  const char claves[] = {'m', 't', 'p'};
  unsigned* destinos[] = {&p.memoria, &p.pasadas, &p.carriles};
  for (std::size_t k = 0; k < 3; ++k) {
    if (parametros[k].size() < 3 || parametros[k][0] != claves[k] || parametros[k][1] != '=') return invalido;
    auto v = numero(parametros[k].substr(2));
    if (!v) return invalido;
    *destinos[k] = *v;
  }
  auto sal = de_b64_phc(partes[i++]);
  auto hash = de_b64_phc(partes[i++]);
  if (!sal || !hash) return invalido;
  p.sal = std::move(*sal);
  p.hash = std::move(*hash);
  return p;
}

bool verificar_clave_app(const Phc& p, std::string_view clave) {
  if (!iniciar_sodium()) return false;
  if (p.memoria > memoria_maxima_kib || p.pasadas > pasadas_maximas || p.version != 0x13) return false;
  // libsodium's string verification runs any salt and hash length the string records.
  const std::string texto = codificar(p);
  if (texto.size() >= crypto_pwhash_argon2id_STRBYTES) return false;
  if (p.algoritmo == "argon2id")
    return crypto_pwhash_argon2id_str_verify(texto.c_str(), clave.data(), clave.size()) == 0;
  if (p.algoritmo == "argon2i")
    return crypto_pwhash_argon2i_str_verify(texto.c_str(), clave.data(), clave.size()) == 0;
  return false;  // argon2d: not offered by the library
}

bool verificar_clave_app(std::string_view phc, std::string_view clave) {
  auto p = leer_phc(phc);
  return p && verificar_clave_app(*p, clave);
}

std::string rol_de_usuario(std::string_view usuario) {
  const auto d = sha256(usuario);
  return "zk_" + hex(d.data(), d.size()).substr(0, 60);
}

std::string clave_de_rol(std::string_view clave) {
  const auto d = sha256(clave);
  return hex(d.data(), d.size());
}

std::string verificador_scram(std::string_view clave) {
  iniciar_sodium();
  const std::string rol = clave_de_rol(clave);
  std::array<unsigned char, bytes_sal> sal{};
  randombytes_buf(sal.data(), sal.size());
  std::array<unsigned char, 32> salada{};
  PKCS5_PBKDF2_HMAC(rol.data(), static_cast<int>(rol.size()), sal.data(), static_cast<int>(sal.size()),
                    iteraciones_scram, EVP_sha256(), static_cast<int>(salada.size()), salada.data());
  auto hmac = [&](std::string_view texto) {
    std::array<unsigned char, 32> r{};
    unsigned n = 0;
    HMAC(EVP_sha256(), salada.data(), static_cast<int>(salada.size()),
         reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), r.data(), &n);
    return r;
  };
  const auto cliente = hmac("Client Key");
  std::array<unsigned char, 32> guardada{};
  SHA256(cliente.data(), cliente.size(), guardada.data());
  const auto servidor = hmac("Server Key");
  sodium_memzero(salada.data(), salada.size());
  return "SCRAM-SHA-256$" + std::to_string(iteraciones_scram) + ":" + b64(sal.data(), sal.size()) + "$" +
         b64(guardada.data(), guardada.size()) + ":" + b64(servidor.data(), servidor.size());
}

}  // namespace zulk::auth
