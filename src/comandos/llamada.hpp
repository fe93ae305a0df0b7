// One call of the page as a transport delivers it, and the reply handle it answers through.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "comun/cadena_json.hpp"

namespace zulk::comandos {

using Json = nlohmann::json;

// Written by the transport: progress lines first, then exactly one final answer.
class Respuesta {
 public:
  virtual ~Respuesta() = default;
  // `avance_json` is the compact JSON of one Avance; it goes out as {"avance": ...}.
  virtual void avance(std::string_view avance_json) = 0;
  // `valor_json` is JSON text: the result on success, the failure value otherwise.
  virtual void terminar(bool ok, std::string_view valor_json) = 0;
};

struct Llamada {
  std::string comando;
  std::string vista;                  // label of the calling web view
  std::optional<Json> argumentos;     // the object of named arguments; none for a raw body
  std::string cuerpo;                 // the raw body, when the call carries bytes
  std::vector<std::pair<std::string, std::string>> cabeceras;  // names in lower case
  std::shared_ptr<Respuesta> respuesta;

  const std::string* cabecera(std::string_view nombre) const {
    for (const auto& [clave, valor] : cabeceras)
      if (clave == nombre) return &valor;
    return nullptr;
  }
};

// A command's success: JSON text, passed on unparsed (database results already are JSON).
struct TextoJson {
  std::string texto;
  static TextoJson nulo() { return {"null"}; }
  // Bytes that are not UTF-8 are written as U+FFFD: every reply is valid UTF-8.
  static TextoJson de(const Json& valor) { return {valor.dump(-1, ' ', false, Json::error_handler_t::replace)}; }
  // A text as a JSON string, escaped straight from where it lies: no copy but the reply's.
  static TextoJson cadena(std::string_view texto) {
    TextoJson t;
    comun::anadir_cadena_json(t.texto, texto);
    return t;
  }
};

// A command's failure as JSON text: one message for the user, or the version-conflict object.
struct Fallo {
  std::string json;
  static Fallo mensaje(std::string_view texto) {
    return {Json(texto).dump(-1, ' ', false, Json::error_handler_t::replace)};
  }
};

using Resultado = std::expected<TextoJson, Fallo>;

inline std::unexpected<Fallo> fallo(std::string texto) {
  return std::unexpected(Fallo::mensaje(std::move(texto)));
}

}  // namespace zulk::comandos
