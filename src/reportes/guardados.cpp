// The open piece-by-piece saves of this process.
#include "reportes/guardados.hpp"

namespace zulk::reportes {

Guardados& Guardados::del_proceso() {
  static Guardados g;
  return g;
}

}  // namespace zulk::reportes
