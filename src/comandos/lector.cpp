// The error texts of the JSON rules, the kinds of plain fields, and the reader of JSON text.
#include "comandos/lector.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "comun/utf8.hpp"

namespace zulk::comandos {

namespace lectura {

// Floats as the shortest digits that read back to the same double. Up to 16 digits before
// the point are written out in full, with ".0" when nothing follows it ("2024.0"); a value
// from 0.00001 up to below one is "0." and the digits ("0.001"); any other is one
// digit, the rest after a point, then "e" and the exponent ("1e300", "1.5e-7").
std::string texto_flotante(double d) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));
  std::string signo;
  if (t.front() == '-') {
    signo = "-";
    t.remove_prefix(1);
  }
  const std::size_t e = t.find('e');
  std::string digitos(t.substr(0, e));
  std::erase(digitos, '.');
  int exponente = 0;
  std::from_chars(t.data() + e + (t[e + 1] == '+' ? 2 : 1), t.data() + t.size(), exponente);
  const int largo = static_cast<int>(digitos.size());
  const int k = exponente - (largo - 1);  // the value is digitos × 10^k
  const int kk = largo + k;               // where the decimal point falls
  if (k >= 0 && kk <= 16) return signo + digitos + std::string(static_cast<std::size_t>(k), '0') + ".0";
  if (kk > 0 && kk <= 16)
    return signo + digitos.substr(0, static_cast<std::size_t>(kk)) + "." +
           digitos.substr(static_cast<std::size_t>(kk));
  if (kk > -5 && kk <= 0) return signo + "0." + std::string(static_cast<std::size_t>(-kk), '0') + digitos;
  if (largo == 1) return fmt::format("{}{}e{}", signo, digitos, kk - 1);
  return fmt::format("{}{}.{}e{}", signo, digitos.substr(0, 1), digitos.substr(1), kk - 1);
}


// A text in double quotes: `"` and `\` take a backslash before them, line feed, carriage
// return, tab and NUL are written \n \r \t \0, and every other control character (C0, DEL
// and C1) is \u{hex} with lower-case digits and no leading zeros; all else stays as it is.
std::string entre_comillas(std::string_view s) {
  std::string r = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': r += "\\\""; continue;
      case '\\': r += "\\\\"; continue;
      case '\n': r += "\\n"; continue;
      case '\r': r += "\\r"; continue;
      case '\t': r += "\\t"; continue;
      case '\0': r += "\\0"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7f) {
      r += fmt::format("\\u{{{:x}}}", c);
    } else if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xa0) {
      r += fmt::format("\\u{{{:x}}}", (static_cast<unsigned char>(s[i + 1]) & 0x3f) | 0x80);
      ++i;  // C1 controls, U+0080 to U+009F
    } else {
      r.push_back(s[i]);
    }
  }
  return r + "\"";
}

std::vector<Par> Valor::pares() const {
  std::vector<Par> r;
  if (nodo_) {
    for (std::size_t i = 0; i < nodo_->claves.size(); ++i)
      r.push_back({nodo_->claves[i], Valor(nodo_->hijos[i]), nodo_->fin_claves[i]});
  } else {
    for (const auto& [clave, valor] : json_->items()) r.push_back({clave, Valor(valor), std::nullopt});
  }
  return r;
}

std::vector<Valor> Valor::elementos() const {
  std::vector<Valor> r;
  if (nodo_) {
    for (const Nodo& n : nodo_->hijos) r.emplace_back(n);
  } else {
    for (const Json& j : *json_) r.emplace_back(j);
  }
  return r;
}

namespace {

Json a_json(const Nodo& n) {
  if (n.escalar.is_object()) {
    Json o = Json::object();
    for (std::size_t i = 0; i < n.claves.size(); ++i) o[n.claves[i]] = a_json(n.hijos[i]);  // last wins
    return o;
  }
  if (n.escalar.is_array()) {
    Json a = Json::array();
    for (const Nodo& h : n.hijos) a.push_back(a_json(h));
    return a;
  }
  return n.escalar;
}

}  // namespace

Json Valor::json() const { return nodo_ ? a_json(*nodo_) : *json_; }

std::optional<std::size_t> Valor::inicio() const {
  if (!nodo_) return std::nullopt;
  return nodo_->inicio;
}

std::optional<std::size_t> Valor::fin() const {
  if (!nodo_) return std::nullopt;
  return nodo_->fin;
}

std::optional<std::size_t> Valor::donde() const {
  if (!nodo_) return std::nullopt;
  return es_objeto() || es_lista() ? nodo_->inicio : nodo_->fin;
}

std::string descripcion(const Valor& v) {
  const Json& j = v.escalar();
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", j.get<bool>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", j.get<std::uint64_t>());
    case Json::value_t::number_integer: return fmt::format("integer `{}`", j.get<std::int64_t>());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", texto_flotante(j.get<double>()));
    case Json::value_t::string: return "string " + entre_comillas(v.texto());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "bytes";
  }
}

Error tipo_invalido(const Valor& v, std::string_view esperado) {
  return tipo_invalido(descripcion(v), esperado, v.donde());
}

Error tipo_invalido(std::string_view encontrado, std::string_view esperado,
                    std::optional<std::size_t> posicion) {
  return {fmt::format("invalid type: {}, expected {}", encontrado, esperado), posicion};
}

Error valor_invalido(const Valor& v, std::string_view esperado) {
  return {fmt::format("invalid value: {}, expected {}", descripcion(v), esperado), v.donde()};
}

Error longitud_invalida(std::size_t cuenta, std::string_view esperado,
                        std::optional<std::size_t> posicion) {
  return {fmt::format("invalid length {}, expected {}", cuenta, esperado), posicion};
}

Error campo_faltante(std::string_view clave, std::optional<std::size_t> posicion) {
  return {fmt::format("missing field `{}`", clave), posicion};
}

Error campo_repetido(std::string_view clave, std::optional<std::size_t> posicion) {
  return {fmt::format("duplicate field `{}`", clave), posicion};
}

Error variante_desconocida(std::string_view nombre, std::span<const std::string_view> nombres,
                           std::optional<std::size_t> posicion) {
  std::string lista;
  if (nombres.size() == 1) {
    lista = fmt::format("`{}`", nombres[0]);
  } else if (nombres.size() == 2) {
    lista = fmt::format("`{}` or `{}`", nombres[0], nombres[1]);
  } else {
    lista = "one of ";
    for (std::size_t i = 0; i < nombres.size(); ++i)
      lista += fmt::format("{}`{}`", i ? ", " : "", nombres[i]);
  }
  return {fmt::format("unknown variant `{}`, expected {}", nombre, lista), posicion};
}

Error sobrantes(const Valor& lista, std::span<const Valor> elementos, std::size_t leidos) {
  if (lista.de_texto()) return {"trailing characters", *elementos[leidos].inicio() + 1};
  return longitud_invalida(elementos.size(), "fewer elements in array", std::nullopt);
}

std::string con_elementos(std::string_view esperado, std::size_t cuenta) {
  return fmt::format("{} with {} element{}", esperado, cuenta, cuenta == 1 ? "" : "s");
}

std::string en_secuencia(std::size_t cuenta) {
  return fmt::format("{} element{} in sequence", cuenta, cuenta == 1 ? "" : "s");
}

Error en_lugar(Error error, std::optional<std::size_t> posicion) {
  if (!error.posicion) error.posicion = posicion;
  return error;
}

std::size_t buscar(std::span<const std::string_view> nombres, std::string_view nombre) {
  return static_cast<std::size_t>(std::find(nombres.begin(), nombres.end(), nombre) - nombres.begin());
}

std::optional<Error> sin_datos(const Valor& datos) {
  if (datos.es_nulo()) return std::nullopt;
  return tipo_invalido(datos, "unit");
}

// A negative integer is below every unsigned range and a float is never an integer,
// whatever its value.
Leido<std::int64_t> con_signo(const Valor& v, std::string_view esperado, std::int64_t minimo,
                              std::int64_t maximo) {
  const Json& j = v.escalar();
  if (j.is_number_unsigned()) {
    const auto n = j.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(maximo)) return std::unexpected(valor_invalido(v, esperado));
    return static_cast<std::int64_t>(n);
  }
  if (j.is_number_integer()) {
    const auto n = j.get<std::int64_t>();
    if (n < minimo || n > maximo) return std::unexpected(valor_invalido(v, esperado));
    return n;
  }
  return std::unexpected(tipo_invalido(v, esperado));
}

Leido<std::uint64_t> sin_signo(const Valor& v, std::string_view esperado, std::uint64_t maximo) {
  const Json& j = v.escalar();
  if (j.is_number_unsigned() || (j.is_number_integer() && j.get<std::int64_t>() >= 0)) {
    const auto n = j.get<std::uint64_t>();
    if (n > maximo) return std::unexpected(valor_invalido(v, esperado));
    return n;
  }
  if (j.is_number_integer()) return std::unexpected(valor_invalido(v, esperado));
  return std::unexpected(tipo_invalido(v, esperado));
}

// ---- The reader of JSON text -------------------------------------------------------------
// Each syntax error has a fixed English text and a byte offset: an error found on a byte
// already consumed is reported past it, one found by looking ahead, at that byte.

namespace {

// Whether a number out of the double's range is too large rather than too small.
bool desborda(std::string_view lexema) {
  const std::size_t e = lexema.find_first_of("eE");
  const std::string_view mantisa = lexema.substr(0, e);
  long exponente = 0;
  if (e != std::string_view::npos) {
    std::string_view x = lexema.substr(e + 1);
    const bool menos = !x.empty() && x.front() == '-';
    if (!x.empty() && (x.front() == '+' || x.front() == '-')) x.remove_prefix(1);
    if (x.size() > 9) return !menos;
    std::from_chars(x.data(), x.data() + x.size(), exponente);
    if (menos) exponente = -exponente;
  }
  const std::size_t primera = mantisa.find_first_of("123456789");
  if (primera == std::string_view::npos) return false;
  const std::size_t punto = std::min(mantisa.find('.'), mantisa.size());
  const long orden = primera < punto ? static_cast<long>(punto - primera) - 1
                                     : -static_cast<long>(primera - punto);
  return orden + exponente > 0;
}

}  // namespace

std::optional<Json> valor_de_numero(std::string_view lexema) {
  const bool negativo = lexema.starts_with('-');
  if (lexema.find_first_of(".eE") == std::string_view::npos) {
    std::uint64_t magnitud = 0;
    const std::string_view cifras = lexema.substr(negativo ? 1 : 0);
    const auto r = std::from_chars(cifras.data(), cifras.data() + cifras.size(), magnitud);
    if (r.ec == std::errc()) {
      if (!negativo) return Json(magnitud);
      if (magnitud != 0 && magnitud <= (std::uint64_t{1} << 63)) return Json(static_cast<std::int64_t>(0 - magnitud));
    }
  }
  double d = 0;
  const auto r = std::from_chars(lexema.data(), lexema.data() + lexema.size(), d);
  if (r.ec == std::errc::result_out_of_range || std::isinf(d)) {
    if (desborda(lexema)) return std::nullopt;
    d = negativo ? -0.0 : 0.0;  // too small: zero
  }
  return Json(d);
}

namespace {

class Analizador {
 public:
  explicit Analizador(std::string_view t) : t_(t) {}

  std::expected<Analisis, Error> todo() {
    auto raiz = valor(profundidad_maxima);
    if (!raiz) return std::unexpected(std::move(raiz.error()));
    espacios();
    Analisis a{std::move(*raiz), std::nullopt};
    if (i_ < t_.size()) a.sobrante = i_ + 1;
    return a;
  }

 private:
  std::string_view t_;
  std::size_t i_ = 0;

  bool fin() const { return i_ >= t_.size(); }
  char mirar() const { return t_[i_]; }
  void espacios() {
    while (!fin() && (mirar() == ' ' || mirar() == '\n' || mirar() == '\t' || mirar() == '\r')) ++i_;
  }
  Error aqui(std::string texto) const { return {std::move(texto), i_}; }
  Error al_mirar(std::string texto) const { return {std::move(texto), std::min(t_.size(), i_ + 1)}; }

  std::expected<Nodo, Error> valor(int restante) {
    espacios();
    if (fin()) return std::unexpected(al_mirar("EOF while parsing a value"));
    Nodo n;
    n.inicio = i_;
    switch (mirar()) {
      case 'n': {
        auto e = palabra("null");
        if (!e) return std::unexpected(std::move(e.error()));
        n.escalar = nullptr;
        break;
      }
      case 't':
      case 'f': {
        const bool verdad = mirar() == 't';
        auto e = palabra(verdad ? "true" : "false");
        if (!e) return std::unexpected(std::move(e.error()));
        n.escalar = verdad;
        break;
      }
      case '"': {
        auto s = cadena();
        if (!s) return std::unexpected(std::move(s.error()));
        n.escalar = std::move(*s);
        break;
      }
      case '[':
      case '{': {
        if (--restante == 0) return std::unexpected(al_mirar("recursion limit exceeded"));
        auto e = mirar() == '[' ? lista(n, restante) : objeto(n, restante);
        if (!e) return std::unexpected(std::move(e.error()));
        break;
      }
      default: {
        if (mirar() != '-' && (mirar() < '0' || mirar() > '9'))
          return std::unexpected(al_mirar("expected value"));
        auto x = numero();
        if (!x) return std::unexpected(std::move(x.error()));
        n.escalar = std::move(*x);
      }
    }
    n.fin = i_;
    return n;
  }

  std::expected<void, Error> palabra(std::string_view p) {
    for (char c : p) {
      if (fin()) return std::unexpected(aqui("EOF while parsing a value"));
      if (t_[i_++] != c) return std::unexpected(aqui("expected ident"));
    }
    return {};
  }

  std::expected<void, Error> lista(Nodo& n, int restante) {
    n.escalar = Json::array();
    ++i_;
    espacios();
    if (fin()) return std::unexpected(al_mirar("EOF while parsing a list"));
    if (mirar() == ']') {
      ++i_;
      return {};
    }
    for (;;) {
      auto h = valor(restante);
      if (!h) return std::unexpected(std::move(h.error()));
      n.hijos.push_back(std::move(*h));
      espacios();
      if (fin()) return std::unexpected(al_mirar("EOF while parsing a list"));
      if (mirar() == ']') {
        ++i_;
        return {};
      }
      if (mirar() != ',') return std::unexpected(al_mirar("expected `,` or `]`"));
      ++i_;
      espacios();
      if (fin()) return std::unexpected(al_mirar("EOF while parsing a value"));
      if (mirar() == ']') return std::unexpected(al_mirar("trailing comma"));
    }
  }

  std::expected<void, Error> objeto(Nodo& n, int restante) {
    n.escalar = Json::object();
    ++i_;
    espacios();
    if (fin()) return std::unexpected(al_mirar("EOF while parsing an object"));
    if (mirar() == '}') {
      ++i_;
      return {};
    }
    for (;;) {
      if (mirar() != '"') return std::unexpected(al_mirar("key must be a string"));
      auto clave = cadena();
      if (!clave) return std::unexpected(std::move(clave.error()));
      n.claves.push_back(std::move(*clave));
      n.fin_claves.push_back(i_);
      espacios();
      if (fin()) return std::unexpected(al_mirar("EOF while parsing an object"));
      if (mirar() != ':') return std::unexpected(al_mirar("expected `:`"));
      ++i_;
      auto h = valor(restante);
      if (!h) return std::unexpected(std::move(h.error()));
      n.hijos.push_back(std::move(*h));
      espacios();
      if (fin()) return std::unexpected(al_mirar("EOF while parsing an object"));
      if (mirar() == '}') {
        ++i_;
        return {};
      }
      if (mirar() != ',') return std::unexpected(al_mirar("expected `,` or `}`"));
      ++i_;
      espacios();
      if (fin()) return std::unexpected(al_mirar("EOF while parsing a value"));
      if (mirar() == '}') return std::unexpected(al_mirar("trailing comma"));
    }
  }

  std::expected<unsigned, Error> cuatro_hex() {
    if (t_.size() - i_ < 4) {
      i_ = t_.size();
      return std::unexpected(aqui("EOF while parsing a string"));
    }
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = t_[i_++];
      const int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
      if (d < 0) return std::unexpected(aqui("invalid escape"));
      v = v * 16 + static_cast<unsigned>(d);
    }
    return v;
  }

  // One UTF-8 sequence copied as it stands; overlong forms, surrogates and values past
  // U+10FFFF are refused.
  bool secuencia(std::string& s) {
    const auto b = static_cast<unsigned char>(t_[i_]);
    const std::size_t largo = b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
    if (largo == 0 || t_.size() - i_ < largo) return false;
    unsigned cp = b & (0x7f >> largo);
    for (std::size_t k = 1; k < largo; ++k) {
      const auto c = static_cast<unsigned char>(t_[i_ + k]);
      if ((c & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3f);
    }
    if ((largo == 3 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) ||
        (largo == 4 && (cp < 0x10000 || cp > 0x10ffff)))
      return false;
    s.append(t_.substr(i_, largo));
    i_ += largo;
    return true;
  }

  std::expected<std::string, Error> cadena() {
    ++i_;
    std::string s;
    for (;;) {
      if (fin()) return std::unexpected(aqui("EOF while parsing a string"));
      const auto c = static_cast<unsigned char>(t_[i_]);
      if (c == '"') {
        ++i_;
        return s;
      }
      if (c < 0x20) {
        ++i_;
        return std::unexpected(aqui("control character (\\u0000-\\u001F) found while parsing a string"));
      }
      if (c >= 0x80) {
        if (!secuencia(s)) {
          ++i_;
          return std::unexpected(aqui("invalid unicode code point"));
        }
        continue;
      }
      ++i_;
      if (c != '\\') {
        s.push_back(static_cast<char>(c));
        continue;
      }
      if (fin()) return std::unexpected(aqui("EOF while parsing a string"));
      switch (t_[i_++]) {
        case '"': s.push_back('"'); break;
        case '\\': s.push_back('\\'); break;
        case '/': s.push_back('/'); break;
        case 'b': s.push_back('\b'); break;
        case 'f': s.push_back('\f'); break;
        case 'n': s.push_back('\n'); break;
        case 'r': s.push_back('\r'); break;
        case 't': s.push_back('\t'); break;
        case 'u': {
          auto cp = cuatro_hex();
          if (!cp) return std::unexpected(std::move(cp.error()));
          if (*cp >= 0xdc00 && *cp <= 0xdfff)
            return std::unexpected(aqui("lone leading surrogate in hex escape"));
          if (*cp >= 0xd800 && *cp <= 0xdbff) {
            if (fin() || t_[i_] != '\\' || i_ + 1 >= t_.size() || t_[i_ + 1] != 'u') {
              if (!fin()) ++i_;
              return std::unexpected(aqui("unexpected end of hex escape"));
            }
            i_ += 2;
            auto bajo = cuatro_hex();
            if (!bajo) return std::unexpected(std::move(bajo.error()));
            if (*bajo < 0xdc00 || *bajo > 0xdfff)
              return std::unexpected(aqui("lone leading surrogate in hex escape"));
            *cp = 0x10000 + ((*cp - 0xd800) << 10) + (*bajo - 0xdc00);
          }
          comun::poner_utf8(s, *cp);
          break;
        }
        default: return std::unexpected(aqui("invalid escape"));
      }
    }
  }

  bool digito() const { return !fin() && mirar() >= '0' && mirar() <= '9'; }

  // Integers stay integers while they fit; beyond that, and with a fraction or an exponent,
  // the number is a float. "-0" is the float -0.0.
  std::expected<Json, Error> numero() {
    const std::size_t inicio = i_;
    const bool negativo = mirar() == '-';
    if (negativo) ++i_;
    if (fin()) return std::unexpected(aqui("invalid number"));
    if (mirar() == '0') {
      ++i_;
      if (digito()) return std::unexpected(al_mirar("invalid number"));
    } else if (digito()) {
      while (digito()) ++i_;
    } else {
      ++i_;
      return std::unexpected(aqui("invalid number"));
    }
    auto cifras = [&]() -> std::expected<void, Error> {
      if (!digito()) return std::unexpected(al_mirar(fin() ? "EOF while parsing a value" : "invalid number"));
      while (digito()) ++i_;
      return {};
    };
    if (!fin() && mirar() == '.') {
      ++i_;
      if (auto e = cifras(); !e) return std::unexpected(std::move(e.error()));
    }
    if (!fin() && (mirar() == 'e' || mirar() == 'E')) {
      ++i_;
      if (!fin() && (mirar() == '+' || mirar() == '-')) ++i_;
      if (auto e = cifras(); !e) return std::unexpected(std::move(e.error()));
    }
    auto valor = valor_de_numero(t_.substr(inicio, i_ - inicio));
    if (!valor) return std::unexpected(aqui("number out of range"));
    return std::move(*valor);
  }

};

}  // namespace

std::expected<Analisis, Error> analizar(std::string_view texto) { return Analizador(texto).todo(); }

std::string con_lugar(std::string_view texto, const Error& error) {
  if (!error.posicion) return error.texto;
  const std::size_t i = std::min(*error.posicion, texto.size());
  const std::string_view antes = texto.substr(0, i);
  const std::size_t salto = antes.rfind('\n');
  const std::size_t inicio_linea = salto == std::string_view::npos ? 0 : salto + 1;
  const auto linea = 1 + std::count(antes.begin(), antes.begin() + static_cast<std::ptrdiff_t>(inicio_linea), '\n');
  return fmt::format("{} at line {} column {}", error.texto, linea, i - inicio_linea);
}

}  // namespace lectura

// ---- Kinds of plain fields ---------------------------------------------------------------

using lectura::Leido;
using lectura::Valor;

Leido<std::string> Forma<std::string>::leer(const Valor& v) {
  if (!v.es_texto()) return std::unexpected(lectura::tipo_invalido(v, "a string"));
  return v.texto();
}

Leido<bool> Forma<bool>::leer(const Valor& v) {
  if (!v.escalar().is_boolean()) return std::unexpected(lectura::tipo_invalido(v, "a boolean"));
  return v.escalar().get<bool>();
}

Leido<double> Forma<double>::leer(const Valor& v) {
  if (!v.escalar().is_number()) return std::unexpected(lectura::tipo_invalido(v, "f64"));
  return v.escalar().get<double>();
}

Leido<plataforma::Uuid> Forma<plataforma::Uuid>::leer(const Valor& v) {
  if (!v.es_texto()) return std::unexpected(lectura::tipo_invalido(v, "a formatted UUID string"));
  auto u = plataforma::Uuid::leer(v.texto());
  if (!u) return std::unexpected(lectura::Error{"UUID parsing failed: " + u.error(), v.donde()});
  return *u;
}

Leido<std::filesystem::path> Forma<std::filesystem::path>::leer(const Valor& v) {
  if (!v.es_texto()) return std::unexpected(lectura::tipo_invalido(v, "path string"));
  return std::filesystem::path(v.texto());
}

}  // namespace zulk::comandos
