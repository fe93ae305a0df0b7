// The saves that arrive piece by piece: each open one under a random id, tied to the user
// whose preference started it. One left without a piece for ten minutes is dropped, and its
// temporary file with it, when the next save starts or continues.
#pragma once

#include <chrono>
#include <filesystem>

#include "comun/abiertos.hpp"
#include "reportes/guardar.hpp"

namespace zulk::reportes {

class Guardados : public comun::Abiertos<Guardado, std::filesystem::path> {
 public:
  Guardados() : Abiertos(std::chrono::minutes(10)) {}
  static Guardados& del_proceso();
};

}  // namespace zulk::reportes
