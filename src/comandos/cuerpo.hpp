// A call's named arguments read from its body as the bytes arrive, so that the body text is
// never held whole beside its value: the transports feed each piece as they read it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comandos/llamada.hpp"

namespace zulk::comandos {

class LectorArgumentos {
 public:
  // `cota`: at most this many bytes will follow (the declared length, or the body limit).
  explicit LectorArgumentos(std::uint64_t cota);

  // Takes the next piece of the body; false once the body is refused.
  bool agregar(std::string_view trozo);
  // After the last piece: the value (a blank body is {}), or one Spanish sentence.
  std::expected<Json, std::string> terminar();

 private:
  enum class Modo { valor, valor_o_cierre, clave_o_cierre, clave, dos_puntos, coma_o_cierre, texto, numero, palabra, fin };

  std::size_t paso(std::string_view t, std::size_t i);
  std::size_t en_texto(std::string_view t, std::size_t i);
  bool abrir(Json contenedor);
  bool cerrar(bool objeto);
  Json* colocar(Json valor);
  bool terminar_texto();
  bool terminar_numero();
  void valor_hecho();
  void anadir(std::string_view parte);
  bool fallar(std::string mensaje);
  bool sintaxis();

  Modo modo_ = Modo::valor;
  Json raiz_;
  std::vector<Json*> pila_;  // the open containers, innermost last
  std::string clave_;        // the key whose value comes next
  std::string* destino_ = nullptr;  // the text being read: clave_ or a string value in place
  bool en_clave_ = false;
  int escape_ = 0;           // 0 none, 1 after the backslash, 2 to 5 hex digits of \u
  unsigned codigo_ = 0;
  unsigned alto_ = 0;        // a high surrogate waiting for its low half
  std::string lexema_;
  std::string_view palabra_;
  std::size_t en_palabra_ = 0;
  std::uint64_t cota_;
  std::uint64_t leidos_ = 0;  // bytes before the current piece
  std::uint64_t posicion_ = 0;
  std::optional<std::string> error_;
};

}  // namespace zulk::comandos
