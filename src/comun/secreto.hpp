// A secret text (a typed password, a generated backup key) overwritten with zeros before
// its memory is given back.
#pragma once

#include <sodium.h>

#include <string>
#include <string_view>
#include <utility>

namespace zulk::comun {

class TextoSecreto {
 public:
  TextoSecreto() = default;
  explicit TextoSecreto(std::string texto) : texto_(std::move(texto)) {}
  TextoSecreto(const TextoSecreto&) = delete;
  TextoSecreto& operator=(const TextoSecreto&) = delete;
  TextoSecreto(TextoSecreto&& otro) noexcept : texto_(std::move(otro.texto_)) { otro.borrar(); }
  TextoSecreto& operator=(TextoSecreto&& otro) noexcept {
    borrar();
    texto_ = std::move(otro.texto_);
    otro.borrar();
    return *this;
  }
  ~TextoSecreto() { borrar(); }

  std::string_view ver() const { return texto_; }

 private:
  // The whole capacity: a shorter text may have left bytes of a longer one behind it.
  void borrar() {
    texto_.resize(texto_.capacity());
    sodium_memzero(texto_.data(), texto_.size());
    texto_.clear();
  }
  std::string texto_;
};

}  // namespace zulk::comun
