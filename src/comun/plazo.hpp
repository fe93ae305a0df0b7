// A deadline that every wait and request of one operation shares, and that its owner may
// cut short (the program ends, the worker stops).
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace zulk::comun {

class Plazo {
 public:
  using Reloj = std::chrono::steady_clock;

  explicit Plazo(Reloj::time_point fin, std::shared_ptr<const std::atomic<bool>> parar = {})
      : fin_(fin), parar_(std::move(parar)) {}
  static Plazo desde_ahora(std::chrono::milliseconds duracion, std::shared_ptr<const std::atomic<bool>> parar = {}) {
    return Plazo(Reloj::now() + duracion, std::move(parar));
  }

  Reloj::time_point fin() const { return fin_; }
  bool detenido() const { return parar_ && parar_->load(); }
  bool vencido() const { return detenido() || Reloj::now() >= fin_; }
  // What is left, never below zero; rounded up, so that a wait of this long ends past the deadline.
  std::chrono::milliseconds restante() const {
    if (detenido()) return std::chrono::milliseconds(0);
    return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(fin_ - Reloj::now()));
  }

  // Sleeps `espera`, in short steps so that a stop is seen soon; false when the deadline
  // or a stop came first.
  bool esperar(std::chrono::milliseconds espera) const {
    const auto hasta = Reloj::now() + espera;
    for (;;) {
      if (vencido()) return false;
      const auto ahora = Reloj::now();
      if (ahora >= hasta) return true;
      const auto paso = std::min({hasta - ahora, fin_ - ahora, Reloj::duration(std::chrono::milliseconds(50))});
      std::this_thread::sleep_for(paso);
    }
  }

 private:
  Reloj::time_point fin_;
  std::shared_ptr<const std::atomic<bool>> parar_;
};

}  // namespace zulk::comun
