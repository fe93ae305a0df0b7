// The few lock kinds the application state is built from.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <utility>

namespace zulk::app {

// A lock that a command task may hold across database calls and waits. Each task runs on
// a thread of its own, so waiting here stalls no other command.
class CerrojoTarea {
 public:
  std::unique_lock<std::mutex> tomar() { return std::unique_lock(m_); }
  std::optional<std::unique_lock<std::mutex>> intentar() {
    std::unique_lock lock(m_, std::try_to_lock);
    if (!lock.owns_lock()) return std::nullopt;
    return lock;
  }

 private:
  std::mutex m_;
};

// A value guarded by a CerrojoTarea.
template <class T>
class ConCerrojo {
 public:
  class Guardia {
   public:
    Guardia(std::unique_lock<std::mutex> lock, T& valor) : lock_(std::move(lock)), valor_(&valor) {}
    T& operator*() { return *valor_; }
    T* operator->() { return valor_; }

   private:
    std::unique_lock<std::mutex> lock_;
    T* valor_;
  };
  Guardia tomar() { return Guardia(cerrojo_.tomar(), valor_); }
  std::optional<Guardia> intentar() {
    auto lock = cerrojo_.intentar();
    if (!lock) return std::nullopt;
    return Guardia(std::move(*lock), valor_);
  }

 private:
  CerrojoTarea cerrojo_;
  T valor_{};
};

// A value behind a plain mutex: held only to copy, put or take, never across a wait.
template <class T>
class Ranura {
 public:
  T copiar() const {
    std::lock_guard lock(m_);
    return valor_;
  }
  void poner(T valor) {
    std::lock_guard lock(m_);
    valor_ = std::move(valor);
  }
  T sacar() {
    std::lock_guard lock(m_);
    return std::exchange(valor_, T{});
  }
  template <class F>
  auto con(F&& f) {
    std::lock_guard lock(m_);
    return f(valor_);
  }

 private:
  mutable std::mutex m_;
  T valor_{};
};

// Set at most once; readers see either nothing or the final value.
template <class T>
class CeldaUnica {
 public:
  bool fijar(T valor) {
    std::lock_guard lock(m_);
    if (valor_) return false;
    valor_ = std::move(valor);
    return true;
  }
  std::optional<T> leer() const {
    std::lock_guard lock(m_);
    return valor_;
  }

 private:
  mutable std::mutex m_;
  std::optional<T> valor_;
};

// The process-wide operation permit: taken without waiting, released with its holder.
class Permiso {
 public:
  class Tomado {
   public:
    explicit Tomado(std::shared_ptr<std::binary_semaphore> s) : s_(std::move(s)) {}
    Tomado(Tomado&&) noexcept = default;
    Tomado& operator=(Tomado&&) noexcept = default;
    ~Tomado() {
      if (s_) s_->release();
    }

   private:
    std::shared_ptr<std::binary_semaphore> s_;
  };
  std::optional<Tomado> intentar() {
    if (!s_->try_acquire()) return std::nullopt;
    return Tomado(s_);
  }

 private:
  std::shared_ptr<std::binary_semaphore> s_ = std::make_shared<std::binary_semaphore>(1);
};

}  // namespace zulk::app
