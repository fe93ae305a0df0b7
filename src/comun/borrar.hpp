// Wiping secrets from memory once they have served: passwords, tokens, plaintexts.
#pragma once

#include <sodium.h>

#include <string>

namespace zulk::comun {

// Overwrites the text's bytes with zeros, then empties it.
inline void borrar(std::string& texto) {
  if (!texto.empty()) sodium_memzero(texto.data(), texto.size());
  texto.clear();
}

}  // namespace zulk::comun
