// Releasing a large value of many small allocations away from the caller's path.
#pragma once

#include <thread>
#include <utility>

namespace zulk::comun {

// The value is freed on a thread of its own: tens of thousands of frees would otherwise come
// before the reply that waits on the caller.
template <class T>
void soltar_aparte(T&& valor) {
  std::thread([v = std::forward<T>(valor)] {}).detach();
}

}  // namespace zulk::comun
