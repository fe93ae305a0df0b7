// Work that one command opens and later calls continue: each under a random id, tied to the
// owner that opened it. One left without a call for longer than its limit is dropped when the
// next one opens or is taken.
#pragma once

#include <sodium.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zulk::comun {

template <class T, class Dueno>
class Abiertos {
 public:
  struct Abierto {
    Abierto(T v, Dueno d) : valor(std::move(v)), dueno(std::move(d)) {}
    std::mutex m;  // one call at a time
    T valor;
    Dueno dueno;
    std::chrono::steady_clock::time_point ultimo = std::chrono::steady_clock::now();
  };

  explicit Abiertos(std::chrono::steady_clock::duration limite) : limite_(limite) {}

  std::string abrir(T valor, Dueno dueno) {
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char id[33];
    sodium_bin2hex(id, sizeof id, bytes, sizeof bytes);
    auto abierto = std::make_shared<Abierto>(std::move(valor), std::move(dueno));
    Quitados vencidos;
    std::lock_guard lock(m_);
    barrer(vencidos);
    abiertos_.emplace(id, std::move(abierto));
    return id;
  }

  // The one of that id opened by the same owner; null when there is none.
  std::shared_ptr<Abierto> tomar(const std::string& id, const Dueno& dueno) {
    Quitados vencidos;
    std::lock_guard lock(m_);
    barrer(vencidos);
    const auto it = abiertos_.find(id);
    if (it == abiertos_.end() || !(it->second->dueno == dueno)) return nullptr;
    it->second->ultimo = std::chrono::steady_clock::now();
    return it->second;
  }

  // What is dropped goes once the last call that holds it is done.
  void cerrar(const std::string& id) {
    std::shared_ptr<Abierto> quitado;
    std::lock_guard lock(m_);
    if (const auto it = abiertos_.find(id); it != abiertos_.end()) {
      quitado = std::move(it->second);
      abiertos_.erase(it);
    }
  }

  void cerrar_de(const Dueno& dueno) {
    std::map<std::string, std::shared_ptr<Abierto>> quitados;
    std::lock_guard lock(m_);
    std::erase_if(abiertos_, [&](auto& par) {
      if (!(par.second->dueno == dueno)) return false;
      quitados.emplace(par.first, std::move(par.second));
      return true;
    });
  }

 private:
  // Declared before the lock, so that what is dropped (a held transaction, a temporary file) is
  // let go after the lock, not while other calls wait on it.
  using Quitados = std::vector<std::shared_ptr<Abierto>>;

  void barrer(Quitados& vencidos) {
    const auto ahora = std::chrono::steady_clock::now();
    std::erase_if(abiertos_, [&](auto& par) {
      if (ahora - par.second->ultimo <= limite_) return false;
      vencidos.push_back(std::move(par.second));
      return true;
    });
  }

  const std::chrono::steady_clock::duration limite_;
  std::mutex m_;
  std::map<std::string, std::shared_ptr<Abierto>> abiertos_;
};

}  // namespace zulk::comun
