// Writing and strict reading of the relay's plaintexts. A reply may be large (a month's
// proposal), so it is checked in one streaming pass and its value kept as the text it is.
#include "sire/mensajes.hpp"

#include "comun/borrar.hpp"

#include <unordered_set>
#include <vector>

namespace zulk::sire {

namespace {

std::unexpected<std::string> no_verificado() { return std::unexpected(std::string(mensaje_no_verificado)); }

// The JSON reader takes a NUL byte for the end of its input: a text holding one is no JSON.
bool sin_nulos(std::string_view texto) { return texto.find('\0') == std::string_view::npos; }

// A DOM parse that notes a key given twice in any object.
std::optional<Json> json_sin_repetidas(std::string_view texto) {
  if (!sin_nulos(texto)) return std::nullopt;
  std::vector<std::unordered_set<std::string>> abiertos;
  bool repetida = false;
  Json::parser_callback_t vigilar = [&](int, Json::parse_event_t evento, Json& valor) {
    switch (evento) {
      case Json::parse_event_t::object_start: abiertos.emplace_back(); break;
      case Json::parse_event_t::object_end: abiertos.pop_back(); break;
      case Json::parse_event_t::key:
        if (!abiertos.back().insert(valor.get<std::string>()).second) repetida = true;
        break;
      default: break;
    }
    return true;
  };
  Json j = Json::parse(texto.begin(), texto.end(), vigilar, false);
  if (j.is_discarded() || repetida) return std::nullopt;
  return j;
}

// One pass over a reply: a single key "Ok" or "Err" (whose value is a text) in the outer
// object, no key twice in any object. Nothing is built but the message of "Err".
class LectorRespuesta : public nlohmann::json_sax<Json> {
 public:
  bool es_error() const { return error_; }
  std::string& mensaje() { return mensaje_; }
  bool completa() const { return claves_ == 1 && (!error_ || con_mensaje_); }

  bool null() override { return escalar(); }
  bool boolean(bool) override { return escalar(); }
  bool number_integer(number_integer_t) override { return escalar(); }
  bool number_unsigned(number_unsigned_t) override { return escalar(); }
  bool number_float(number_float_t, const string_t&) override { return escalar(); }
  bool string(string_t& s) override {
    if (abiertos_.size() == 1 && error_) {
      mensaje_ = std::move(s);
      con_mensaje_ = true;
      return true;
    }
    return escalar();
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override {
    if (!contenedor()) return false;
    raiz_vista_ = true;
    abiertos_.push_back({true, {}});
    return true;
  }
  bool key(string_t& k) override {
    if (abiertos_.size() == 1) {
      if (claves_++ > 0 || (k != "Ok" && k != "Err")) return false;
      error_ = k == "Err";
    }
    return abiertos_.back().claves.insert(k).second;
  }
  bool end_object() override {
    abiertos_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    if (abiertos_.empty() || !contenedor()) return false;
    abiertos_.push_back({false, {}});
    return true;
  }
  bool end_array() override {
    abiertos_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  struct Abierto {
    bool objeto;
    std::unordered_set<std::string> claves;
  };
  // A value outside the outer object, or in place of the message of "Err", breaks the form.
  bool escalar() const { return !abiertos_.empty() && !(abiertos_.size() == 1 && error_); }
  bool contenedor() const { return abiertos_.empty() ? !raiz_vista_ : !(abiertos_.size() == 1 && error_); }

  std::vector<Abierto> abiertos_;
  bool raiz_vista_ = false;
  bool error_ = false;
  bool con_mensaje_ = false;
  int claves_ = 0;
  std::string mensaje_;
};

constexpr std::string_view prefijo_ok = R"({"Ok":)";
constexpr std::string_view blancos = " \t\n\r";

}  // namespace

std::optional<PedidoAbierto> leer_pedido(std::string_view texto) {
  auto j = json_sin_repetidas(texto);
  if (!j || !j->is_array() || j->size() != 3 || !(*j)[0].is_string() || !(*j)[1].is_string()) return std::nullopt;
  return PedidoAbierto{(*j)[0].get<std::string>(), (*j)[1].get<std::string>(), std::move((*j)[2])};
}

std::optional<Respuesta> leer_respuesta(std::string_view texto) {
  LectorRespuesta lector;
  if (!sin_nulos(texto)) return std::nullopt;
  if (!Json::sax_parse(texto.begin(), texto.end(), &lector) || !lector.completa()) return std::nullopt;
  if (lector.es_error()) return Respuesta(std::unexpected(std::move(lector.mensaje())));
  // The writer puts the value right after the key: take it as written.
  if (!texto.starts_with(prefijo_ok)) return std::nullopt;
  std::string_view valor = texto.substr(prefijo_ok.size());
  valor = valor.substr(0, valor.find_last_not_of(blancos) + 1);  // the outer object's closing brace
  valor.remove_suffix(1);
  valor = valor.substr(0, valor.find_last_not_of(blancos) + 1);
  return Respuesta(std::string(valor));
}

std::expected<std::string, std::string> sellar_pedido(const CajaSire& caja, std::string_view ruc,
                                                      std::string_view accion, const Json& carga) {
  std::string texto;
  try {
    texto = Json::array({std::string(ruc), std::string(accion), carga}).dump();
  } catch (const Json::exception&) {
    return no_verificado();  // text that is not UTF-8
  }
  std::string sellado = sellar(caja, texto);
  comun::borrar(texto);
  return sellado;
}

std::expected<PedidoAbierto, std::string> abrir_pedido(const CajaSire& caja, std::string_view sellado) {
  auto texto = abrir(caja, sellado);
  if (!texto) return std::unexpected(std::move(texto.error()));
  auto pedido = leer_pedido(*texto);
  comun::borrar(*texto);
  if (!pedido) return no_verificado();
  return std::move(*pedido);
}

std::string sellar_respuesta(const CajaSire& caja, const Respuesta& respuesta) {
  std::string texto = respuesta ? std::string(prefijo_ok) + *respuesta + "}"
                                : R"({"Err":)" + Json(respuesta.error()).dump(-1, ' ', false, Json::error_handler_t::replace) + "}";
  std::string sellado = sellar(caja, texto);
  comun::borrar(texto);
  return sellado;
}

Respuesta abrir_respuesta(const CajaSire& caja, std::string_view sellado) {
  auto texto = abrir(caja, sellado);
  if (!texto) return std::unexpected(std::move(texto.error()));
  auto respuesta = leer_respuesta(*texto);
  comun::borrar(*texto);
  if (!respuesta) return no_verificado();
  return std::move(*respuesta);
}

}  // namespace zulk::sire
