// The update server this build talks to. Fixed when the program is linked: the normal build
// takes them from CMake (ajustes_fijos.cpp); only the test executable links another source.
#pragma once

#include <chrono>
#include <string>

namespace zulk::actualizaciones {

struct AjustesCanal {
  std::string base;   // "https://host[:port]/path" without a trailing slash; empty: no channel
  std::string clave;  // Ed25519 public key, 44 characters of standard base64
  std::string ca;     // a CA file trusted instead of the system's; empty: the system's
  std::chrono::seconds lectura{30};  // the longest wait for the next data of a response
};

AjustesCanal ajustes_canal();

}  // namespace zulk::actualizaciones
