// The session's version-conflict slot: the session pool's hooks write into it, the login
// and the presence update read it. The state keeps the reading end in `conflicto_sesion`.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "db/compatibilidad.hpp"

namespace zulk::app {

class CanalConflicto {
 public:
  CanalConflicto() : celda_(std::make_shared<Celda>()) {}
  // Dropping the reading end closes the slot: later writes are ignored.
  ~CanalConflicto() {
    std::lock_guard lock(celda_->m);
    celda_->abierta = false;
  }
  CanalConflicto(const CanalConflicto&) = delete;
  CanalConflicto& operator=(const CanalConflicto&) = delete;

  // A writing end for a pool hook; it keeps only the slot, never the reader.
  std::function<void(const db::Conflicto&)> escritor() const {
    return [celda = celda_](const db::Conflicto& c) {
      std::lock_guard lock(celda->m);
      if (celda->abierta) celda->valor = c;
    };
  }

  std::optional<db::Conflicto> leer() const {
    std::lock_guard lock(celda_->m);
    return celda_->valor;
  }

 private:
  struct Celda {
    std::mutex m;
    bool abierta = true;
    std::optional<db::Conflicto> valor;
  };
  std::shared_ptr<Celda> celda_;
};

}  // namespace zulk::app
