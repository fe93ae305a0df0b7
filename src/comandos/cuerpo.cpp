// Reading a call's body into its named arguments, piece by piece. Texts are written straight
// into their place in the value; one that outgrows a small block is given, once, room for all
// that can still arrive, which costs only address space until it is written.
#include "comandos/cuerpo.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <new>

#include "comandos/lector.hpp"
#include "comun/hex.hpp"
#include "comun/utf8.hpp"

namespace zulk::comandos {

namespace {

constexpr std::size_t bloque = 64 * 1024;

bool blanco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool de_numero(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
bool numero_valido(std::string_view s) {
  std::size_t i = 0;
  const auto cifras = [&] {
    const std::size_t desde = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > desde;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (i >= s.size() || s[i] < '1' || s[i] > '9' || !cifras()) {
    return false;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!cifras()) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!cifras()) return false;
  }
  return i == s.size();
}

}  // namespace

LectorArgumentos::LectorArgumentos(std::uint64_t cota) : cota_(cota) {}

bool LectorArgumentos::fallar(std::string mensaje) {
  if (!error_) error_ = std::move(mensaje);
  return false;
}

bool LectorArgumentos::sintaxis() {
  return fallar(fmt::format("Los argumentos no son JSON válido (byte {}).", posicion_ + 1));
}

bool LectorArgumentos::agregar(std::string_view trozo) {
  if (error_) return false;
  try {
    for (std::size_t i = 0; i < trozo.size() && !error_;) i = paso(trozo, i);
  } catch (const std::bad_alloc&) {
    fallar("No hay memoria suficiente para leer la solicitud.");
  } catch (const std::length_error&) {
    fallar("No hay memoria suficiente para leer la solicitud.");
  }
  leidos_ += trozo.size();
  return !error_;
}

std::expected<Json, std::string> LectorArgumentos::terminar() {
  posicion_ = leidos_;
  if (!error_ && modo_ == Modo::numero) terminar_numero();
  if (!error_ && modo_ == Modo::valor && pila_.empty()) return Json::object();  // nothing but blanks
  if (!error_ && modo_ != Modo::fin) sintaxis();
  if (error_) return std::unexpected(*error_);
  return std::move(raiz_);
}

// Reads from t[i]; returns where the next step starts (i itself when the byte is to be read
// again in the mode it led to).
std::size_t LectorArgumentos::paso(std::string_view t, std::size_t i) {
  posicion_ = leidos_ + i;
  const char c = t[i];
  switch (modo_) {
    case Modo::texto:
      return en_texto(t, i);
    case Modo::numero:
      if (de_numero(c)) {
        lexema_.push_back(c);
        return i + 1;
      }
      terminar_numero();
      return i;
    case Modo::palabra:
      if (c != palabra_[en_palabra_]) {
        sintaxis();
        return i;
      }
      if (++en_palabra_ == palabra_.size()) {
        colocar(palabra_ == "null" ? Json(nullptr) : Json(palabra_ == "true"));
        valor_hecho();
      }
      return i + 1;
    default:
      break;
  }
  if (blanco(c)) return i + 1;
  switch (modo_) {
    case Modo::fin:
      sintaxis();
      return i;
    case Modo::dos_puntos:
      if (c != ':') {
        sintaxis();
        return i;
      }
      modo_ = Modo::valor;
      return i + 1;
    case Modo::coma_o_cierre:
      if (c == ',') {
        modo_ = pila_.back()->is_object() ? Modo::clave : Modo::valor;
      } else if (c == ']' || c == '}') {
        cerrar(c == '}');
      } else {
        sintaxis();
      }
      return i + 1;
    case Modo::clave_o_cierre:
      if (c == '}') {
        cerrar(true);
        return i + 1;
      }
      [[fallthrough]];
    case Modo::clave:
      if (c != '"') {
        sintaxis();
        return i;
      }
      clave_.clear();
      destino_ = &clave_;
      en_clave_ = true;
      modo_ = Modo::texto;
      return i + 1;
    case Modo::valor_o_cierre:
      if (c == ']') {
        cerrar(false);
        return i + 1;
      }
      break;
    default:
      break;
  }
  switch (c) {
    case '[':
      abrir(Json::array());
      return i + 1;
    case '{':
      abrir(Json::object());
      return i + 1;
    case '"':
      destino_ = &colocar(Json(std::string()))->get_ref<std::string&>();
      en_clave_ = false;
      modo_ = Modo::texto;
      return i + 1;
    case 't': palabra_ = "true"; break;
    case 'f': palabra_ = "false"; break;
    case 'n': palabra_ = "null"; break;
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        lexema_.assign(1, c);
        modo_ = Modo::numero;
        return i + 1;
      }
      sintaxis();
      return i;
  }
  en_palabra_ = 1;
  modo_ = Modo::palabra;
  return i + 1;
}

std::size_t LectorArgumentos::en_texto(std::string_view t, std::size_t i) {
  const char c = t[i];
  if (escape_ == 0) {
    std::size_t j = i;
    while (j < t.size() && t[j] != '"' && t[j] != '\\' && static_cast<unsigned char>(t[j]) >= 0x20) ++j;
    // A high surrogate must be followed at once by its low half.
    if (alto_ && c != '\\') {
      sintaxis();
      return i;
    }
    if (j > i) {
      anadir(t.substr(i, j - i));
      return j;
    }
    if (c == '"') {
      terminar_texto();
    } else if (c == '\\') {
      escape_ = 1;
    } else {
      sintaxis();  // a control character
    }
    return i + 1;
  }
  if (escape_ == 1) {
    if (alto_ && c != 'u') {
      sintaxis();
      return i;
    }
    escape_ = 0;
    switch (c) {
      case '"': anadir("\""); break;
      case '\\': anadir("\\"); break;
      case '/': anadir("/"); break;
      case 'b': anadir("\b"); break;
      case 'f': anadir("\f"); break;
      case 'n': anadir("\n"); break;
      case 'r': anadir("\r"); break;
      case 't': anadir("\t"); break;
      case 'u':
        escape_ = 2;
        codigo_ = 0;
        break;
      default:
        sintaxis();
        return i;
    }
    return i + 1;
  }
  const int d = comun::valor_hex(c);
  if (d < 0) {
    sintaxis();
    return i;
  }
  codigo_ = codigo_ * 16 + static_cast<unsigned>(d);
  if (++escape_ < 6) return i + 1;
  escape_ = 0;
  const bool bajo = codigo_ >= 0xdc00 && codigo_ <= 0xdfff;
  if (alto_) {
    if (!bajo) {
      sintaxis();
      return i;
    }
    codigo_ = 0x10000 + ((alto_ - 0xd800) << 10) + (codigo_ - 0xdc00);
    alto_ = 0;
  } else if (codigo_ >= 0xd800 && codigo_ <= 0xdbff) {
    alto_ = codigo_;
    return i + 1;
  } else if (bajo) {
    sintaxis();
    return i;
  }
  std::string unidad;
  comun::poner_utf8(unidad, codigo_);
  anadir(unidad);
  return i + 1;
}

void LectorArgumentos::anadir(std::string_view parte) {
  std::string& s = *destino_;
  const std::size_t largo = s.size() + parte.size();
  if (largo > s.capacity() && largo > bloque) {
    // The text cannot be longer than what is left of the body.
    const std::uint64_t resto = cota_ > posicion_ ? cota_ - posicion_ : 0;
    s.reserve(static_cast<std::size_t>(std::clamp<std::uint64_t>(s.size() + resto, largo, s.max_size())));
  }
  s.append(parte);
}

bool LectorArgumentos::terminar_texto() {
  std::string& s = *destino_;
  destino_ = nullptr;
  if (!comun::es_utf8(s)) return fallar("Los argumentos contienen texto que no es UTF-8 válido.");
  if (en_clave_) {
    modo_ = Modo::dos_puntos;
    return true;
  }
  if (s.capacity() - s.size() > bloque) s.shrink_to_fit();
  valor_hecho();
  return true;
}

bool LectorArgumentos::terminar_numero() {
  if (!numero_valido(lexema_)) return sintaxis();
  auto valor = lectura::valor_de_numero(lexema_);
  if (!valor) return fallar(fmt::format("Los argumentos tienen un número fuera de rango (byte {}).", posicion_ + 1));
  colocar(std::move(*valor));
  valor_hecho();
  return true;
}

bool LectorArgumentos::abrir(Json contenedor) {
  if (pila_.size() + 1 >= static_cast<std::size_t>(lectura::profundidad_maxima))
    return fallar(fmt::format("Los argumentos anidan más de {} listas u objetos.", lectura::profundidad_maxima - 1));
  const bool objeto = contenedor.is_object();
  pila_.push_back(colocar(std::move(contenedor)));
  modo_ = objeto ? Modo::clave_o_cierre : Modo::valor_o_cierre;
  return true;
}

bool LectorArgumentos::cerrar(bool objeto) {
  if (pila_.back()->is_object() != objeto) return sintaxis();
  pila_.pop_back();
  valor_hecho();
  return true;
}

// Only the innermost open container ever grows, so the pointers on the stack stay valid.
Json* LectorArgumentos::colocar(Json valor) {
  if (pila_.empty()) {
    raiz_ = std::move(valor);
    return &raiz_;
  }
  Json& arriba = *pila_.back();
  if (arriba.is_array()) {
    auto& lista = arriba.get_ref<Json::array_t&>();
    lista.push_back(std::move(valor));
    return &lista.back();
  }
  // A key given twice keeps its last value.
  auto& objeto = arriba.get_ref<Json::object_t&>();
  auto [it, nuevo] = objeto.insert_or_assign(std::move(clave_), std::move(valor));
  (void)nuevo;
  clave_.clear();
  return &it->second;
}

void LectorArgumentos::valor_hecho() { modo_ = pila_.empty() ? Modo::fin : Modo::coma_o_cierre; }

}  // namespace zulk::comandos
