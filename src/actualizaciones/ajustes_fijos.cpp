// The channel built into the program: its address and key are CMake settings, its trust the
// system's. A build without an address has no channel.
#include "actualizaciones/ajustes.hpp"

namespace zulk::actualizaciones {

AjustesCanal ajustes_canal() {
  return {ZULK_BASE_ACTUALIZACIONES, ZULK_CLAVE_PUBLICACION, {}, std::chrono::seconds(30)};
}

}  // namespace zulk::actualizaciones
