// The two stored forms of an application password (Argon2id hash, SCRAM verifier of the
// derived role password) and the login-role name of a user.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace zulk::auth {

// The PHC string "$argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>" with a fresh 16-byte salt.
std::expected<std::string, std::string> hash_clave_app(std::string_view clave);

// The parameters a PHC string records; nothing of its content is checked but its form.
struct Phc {
  std::string algoritmo;  // "argon2id" or "argon2i"
  unsigned version = 0x13;
  unsigned memoria = 0;  // KiB
  unsigned pasadas = 0;
  unsigned carriles = 0;
  std::string sal;       // raw bytes
  std::string hash;      // raw bytes
};
std::expected<Phc, std::string> leer_phc(std::string_view phc);

// Recomputes with the string's own parameters and compares in constant time. False for a
// mismatch, for a string that is not PHC and for parameters the library cannot run.
bool verificar_clave_app(std::string_view phc, std::string_view clave);
bool verificar_clave_app(const Phc& phc, std::string_view clave);

// "zk_" and the first 60 lower-case hex digits of SHA-256 of the name, exactly as given.
std::string rol_de_usuario(std::string_view usuario);

// The role's password: the 64 lower-case hex digits of SHA-256 of the application password.
std::string clave_de_rol(std::string_view clave);

// PostgreSQL's stored SCRAM-SHA-256 verifier of clave_de_rol(clave), 16384 iterations and a
// fresh 16-byte salt.
std::string verificador_scram(std::string_view clave);

}  // namespace zulk::auth
