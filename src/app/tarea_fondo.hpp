// A long-lived task of the process (the SIRE relay worker): a thread of its own with a stop
// signal, stopped and joined when its handle goes.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace zulk::app {

class TareaFondo {
 public:
  using Parada = std::shared_ptr<const std::atomic<bool>>;

  // `trabajo` runs until it returns; it should return soon after the stop signal is set.
  explicit TareaFondo(std::function<void(Parada)> trabajo)
      : hilo_([this, t = std::move(trabajo)] {
          t(parar_);
          terminada_ = true;
        }) {}
  TareaFondo(const TareaFondo&) = delete;
  TareaFondo& operator=(const TareaFondo&) = delete;
  ~TareaFondo() { detener(); }

  bool terminada() const { return terminada_; }
  // Sets the stop signal and waits for the task to return.
  void detener() {
    *parar_ = true;
    if (hilo_.joinable() && hilo_.get_id() != std::this_thread::get_id()) hilo_.join();
  }

 private:
  std::shared_ptr<std::atomic<bool>> parar_ = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> terminada_{false};
  std::thread hilo_;  // last: started once the members above exist
};

}  // namespace zulk::app
