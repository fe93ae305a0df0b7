// The update channel of the test executable and the update tests: the fake's address, key
// and throwaway CA from the environment, and a shortened read limit when one is given.
#include <cstdlib>
#include <string>

#include "actualizaciones/ajustes.hpp"

namespace zulk::actualizaciones {

namespace {

std::string variable(const char* nombre) {
  const char* v = std::getenv(nombre);
  return v ? v : "";
}

}  // namespace

AjustesCanal ajustes_canal() {
  AjustesCanal a{variable("ZULK_PRUEBA_CANAL"), variable("ZULK_PRUEBA_CLAVE"), variable("ZULK_PRUEBA_CA"),
                 std::chrono::seconds(30)};
  if (const std::string s = variable("ZULK_PRUEBA_LECTURA"); !s.empty()) a.lectura = std::chrono::seconds(std::stoi(s));
  return a;
}

}  // namespace zulk::actualizaciones
