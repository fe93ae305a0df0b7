// The JSON rules of the program's own records and enumerations: each type is declared once,
// and its object form, array form, enumeration forms, text reader and writer follow from that.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "plataforma/uuid.hpp"

namespace zulk::comandos {

using Json = nlohmann::json;
using JsonOrdenado = nlohmann::ordered_json;  // written records keep their declared key order

// ---- Declaring a type --------------------------------------------------------------------
// A type is declared by a function `declaracion(Tipo<T>)` beside it, found by argument-
// dependent lookup, so each subsystem declares its records in its own namespace:
//
//   struct Ficha { std::string ruc; std::string nombre; std::optional<std::string> direccion; };
//   constexpr auto declaracion(Tipo<Ficha>) {
//     return registro("Ficha", requerido("ruc", &Ficha::ruc), requerido("nombre", &Ficha::nombre),
//                     opcional("direccion", &Ficha::direccion));
//   }
//
// Enumerations are declared the same way:
//
//   constexpr auto declaracion(Tipo<Modo>) { return nombres<Modo>("Modo", "reemplazar", ...); }
//   constexpr auto declaracion(Tipo<Alcance>) {
//     return enumeracion("Alcance", &Alcance::valor, variante<Alcance::Servidor>("servidor"),
//                        variante("empresas", &Alcance::Empresas::rucs));
//   }
//
// and `enumeracion_etiquetada` takes the tag key ("modo", "mode") for values with fields.
// Field kinds follow from the member types: std::string, integers, bool, double, Uuid, path,
// Json (any value), std::vector, std::map<std::string, X>, std::optional, std::tuple and
// other declared types.

template <class T>
struct Tipo {};

enum class Presencia {
  requerido,    // absent: "missing field"
  opcional,     // absent or null: none
  por_defecto,  // absent: the empty value; null is read by the kind, so it fails
};

template <class R, class M, Presencia P>
struct Campo {
  using De = R;
  using Miembro = M;
  static constexpr Presencia presencia = P;
  std::string_view clave;
  M R::*miembro;
};

template <class R, class M>
constexpr Campo<R, M, Presencia::requerido> requerido(std::string_view clave, M R::*miembro) {
  return {clave, miembro};
}
template <class R, class M>
constexpr Campo<R, std::optional<M>, Presencia::opcional> opcional(std::string_view clave,
                                                                   std::optional<M> R::*miembro) {
  return {clave, miembro};
}
template <class R, class M>
constexpr Campo<R, M, Presencia::por_defecto> por_defecto(std::string_view clave, M R::*miembro) {
  return {clave, miembro};
}

template <class R, class... C>
struct Registro {
  std::string_view nombre;  // as in "struct Periodo"
  std::tuple<C...> campos;  // declared order: array elements and written key order
};

template <class C0, class... C>
constexpr auto registro(std::string_view nombre, C0 primero, C... resto) {
  using R = typename C0::De;
  static_assert((std::is_same_v<R, typename C::De> && ...), "every field belongs to one record");
  return Registro<R, C0, C...>{nombre, {primero, resto...}};
}

// An enumeration of bare names, given in the order of its enumerators (counted from zero).
template <class E, std::size_t N>
struct Nombres {
  std::string_view nombre;
  std::array<std::string_view, N> valores;
};

template <class E, class... S>
constexpr Nombres<E, sizeof...(S)> nombres(std::string_view nombre, S... valores) {
  static_assert(std::is_enum_v<E>);
  return {nombre, {std::string_view(valores)...}};
}

template <class T>
concept declarado = requires { declaracion(Tipo<T>{}); };

// The values of an enumeration that carries data: a struct holding a std::variant whose
// alternatives are declared one by one.
template <class A>
struct VarianteUnidad {  // no data
  using Alternativa = A;
  std::string_view nombre;
};
template <class A, class M>
struct VarianteEnvoltorio {  // one value of its own kind
  using Alternativa = A;
  std::string_view nombre;
  M A::*miembro;
};
template <class A>
struct VarianteEstructura {  // named fields: A is a declared record
  using Alternativa = A;
  std::string_view nombre;
};

template <class A>
constexpr auto variante(std::string_view nombre) {
  if constexpr (declarado<A>) {
    return VarianteEstructura<A>{nombre};
  } else {
    static_assert(std::is_empty_v<A>, "a value without data is an empty struct");
    return VarianteUnidad<A>{nombre};
  }
}
template <class A, class M>
constexpr VarianteEnvoltorio<A, M> variante(std::string_view nombre, M A::*miembro) {
  return {nombre, miembro};
}

template <class V>
inline constexpr bool es_envoltorio = false;
template <class A, class M>
inline constexpr bool es_envoltorio<VarianteEnvoltorio<A, M>> = true;

template <bool Etiquetada, class T, class V, class... A>
struct Variantes {
  static constexpr bool etiquetada = Etiquetada;  // else a name or a single-key object
  std::string_view nombre;    // as in "struct variant Modalidad::Observaciones"
  std::string_view etiqueta;
  V T::*valor;
  std::tuple<A...> variantes;
};

// Given by name, or by a single-key object whose key is the name and whose value the data.
template <class T, class V, class... A>
constexpr Variantes<false, T, V, A...> enumeracion(std::string_view nombre, V T::*valor, A... variantes) {
  static_assert(std::variant_size_v<V> == sizeof...(A));
  return {nombre, {}, valor, {variantes...}};
}

// Tagged by the key `etiqueta`: the object's other keys, or the array's elements after the tag,
// are the value's fields.
template <class T, class V, class... A>
constexpr Variantes<true, T, V, A...> enumeracion_etiquetada(std::string_view nombre,
                                                       std::string_view etiqueta, V T::*valor,
                                                       A... variantes) {
  static_assert(std::variant_size_v<V> == sizeof...(A));
  static_assert((!es_envoltorio<A> && ...), "a tagged value carries fields, not one bare value");
  return {nombre, etiqueta, valor, {variantes...}};
}

// ---- The reading machinery ---------------------------------------------------------------

namespace lectura {

// A value of JSON text, with where it stands: offsets of its first byte and past its last.
struct Nodo {
  Json escalar;  // the value for scalars; an empty array or object for containers
  std::vector<std::string> claves;     // object keys in text order, repeats kept
  std::vector<std::size_t> fin_claves;  // offset past each key's closing quote
  std::vector<Nodo> hijos;             // the values of those keys, or the array's elements
  std::size_t inicio = 0;
  std::size_t fin = 0;
};

struct Par;

// What a reader sees: a nlohmann value (keys in ascending byte order, each once) or a value
// of JSON text (keys in text order, repeats kept, offsets for the error positions).
class Valor {
 public:
  explicit Valor(const Json& valor) : json_(&valor) {}
  explicit Valor(const Nodo& nodo) : nodo_(&nodo) {}

  const Json& escalar() const { return nodo_ ? nodo_->escalar : *json_; }
  bool es_objeto() const { return escalar().is_object(); }
  bool es_lista() const { return escalar().is_array(); }
  bool es_texto() const { return escalar().is_string(); }
  bool es_nulo() const { return escalar().is_null(); }
  const std::string& texto() const { return escalar().get_ref<const std::string&>(); }
  bool de_texto() const { return nodo_ != nullptr; }

  std::vector<Par> pares() const;
  std::vector<Valor> elementos() const;
  Json json() const;  // the whole value

  // Offsets for error positions; none for a nlohmann value.
  std::optional<std::size_t> inicio() const;
  std::optional<std::size_t> fin() const;
  // Where a mismatch of this value is reported: past a scalar, at a container's bracket.
  std::optional<std::size_t> donde() const;

 private:
  const Json* json_ = nullptr;
  const Nodo* nodo_ = nullptr;
};

struct Par {
  std::string_view clave;
  Valor valor;
  std::optional<std::size_t> fin_clave;
};

struct Error {
  std::string texto;
  std::optional<std::size_t> posicion;  // offset in the JSON text, when read from text
};

template <class T>
using Leido = std::expected<T, Error>;

std::string descripcion(const Valor& v);  // "integer `5`", "string \"x\"", "map", ...
// A text in double quotes with its special and control characters escaped, as the found
// values are quoted.
std::string entre_comillas(std::string_view s);
// Floats as the shortest text that reads back, always with a point or an exponent: "2024.0".
std::string texto_flotante(double d);
Error tipo_invalido(const Valor& v, std::string_view esperado);
Error tipo_invalido(std::string_view encontrado, std::string_view esperado,
                    std::optional<std::size_t> posicion);
Error valor_invalido(const Valor& v, std::string_view esperado);
Error longitud_invalida(std::size_t cuenta, std::string_view esperado,
                        std::optional<std::size_t> posicion);
Error campo_faltante(std::string_view clave, std::optional<std::size_t> posicion);
Error campo_repetido(std::string_view clave, std::optional<std::size_t> posicion);
Error variante_desconocida(std::string_view nombre, std::span<const std::string_view> nombres,
                           std::optional<std::size_t> posicion);
// Elements left after the last field: a value says "fewer elements in array", text
// "trailing characters" at the first element left.
Error sobrantes(const Valor& lista, std::span<const Valor> elementos, std::size_t leidos);
// "struct Periodo with 3 elements", "... with 1 element".
std::string con_elementos(std::string_view esperado, std::size_t cuenta);
// "0 elements in sequence", "1 element in sequence": the fields of a tagged value.
std::string en_secuencia(std::size_t cuenta);
// Keeps a position already set: the innermost one wins.
Error en_lugar(Error error, std::optional<std::size_t> posicion);

Leido<std::int64_t> con_signo(const Valor& v, std::string_view esperado, std::int64_t minimo,
                              std::int64_t maximo);
Leido<std::uint64_t> sin_signo(const Valor& v, std::string_view esperado, std::uint64_t maximo);

// Containers nest at most this deep less one, in every reader of JSON from outside.
inline constexpr int profundidad_maxima = 128;

// The value of a number's text (one that follows JSON's number syntax): integers stay
// integers while they fit 64 bits, "-0" and the rest are doubles; none when too large.
std::optional<Json> valor_de_numero(std::string_view lexema);

struct Analisis {
  Nodo raiz;
  std::optional<std::size_t> sobrante;  // where non-blank text follows the value
};
std::expected<Analisis, Error> analizar(std::string_view texto);
// The error as the text reader reports it: "... at line L column C".
std::string con_lugar(std::string_view texto, const Error& error);

std::size_t buscar(std::span<const std::string_view> nombres, std::string_view nombre);

// Calls f with the index i (below N) as a compile-time constant: the declared fields and
// values are tuples, looked up by a key or name found at run time.
template <std::size_t N, class F>
auto con_indice(std::size_t i, F&& f) {
  using R = decltype(f(std::integral_constant<std::size_t, 0>{}));
  std::optional<R> r;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)((i == I && (r.emplace(f(std::integral_constant<std::size_t, I>{})), true)) || ...);
  }(std::make_index_sequence<N>{});
  return std::move(*r);
}

template <class D>
inline constexpr bool es_registro = false;
template <class R, class... C>
inline constexpr bool es_registro<Registro<R, C...>> = true;
template <class D>
inline constexpr bool es_nombres = false;
template <class E, std::size_t N>
inline constexpr bool es_nombres<Nombres<E, N>> = true;
template <class D>
inline constexpr bool es_variantes = false;
template <bool E, class T, class V, class... A>
inline constexpr bool es_variantes<Variantes<E, T, V, A...>> = true;

template <class T>
using DeclaracionDe = decltype(declaracion(Tipo<T>{}));

}  // namespace lectura

template <class T>
struct Forma;  // leer(const lectura::Valor&) and escribir(const T&) for each kind

// ---- Kinds of fields ---------------------------------------------------------------------

template <>
struct Forma<std::string> {
  static lectura::Leido<std::string> leer(const lectura::Valor& v);
  static JsonOrdenado escribir(const std::string& s) { return s; }
};

template <>
struct Forma<bool> {
  static lectura::Leido<bool> leer(const lectura::Valor& v);
  static JsonOrdenado escribir(bool b) { return b; }
};

template <>
struct Forma<double> {
  static lectura::Leido<double> leer(const lectura::Valor& v);
  static JsonOrdenado escribir(double d) { return d; }
};

template <>
struct Forma<plataforma::Uuid> {
  static lectura::Leido<plataforma::Uuid> leer(const lectura::Valor& v);
  static JsonOrdenado escribir(const plataforma::Uuid& u) { return u.texto(); }
};

template <>
struct Forma<std::filesystem::path> {
  static lectura::Leido<std::filesystem::path> leer(const lectura::Valor& v);
  static JsonOrdenado escribir(const std::filesystem::path& p) { return p.string(); }
};

template <>
struct Forma<Json> {
  static lectura::Leido<Json> leer(const lectura::Valor& v) { return v.json(); }
  static JsonOrdenado escribir(const Json& j) { return JsonOrdenado(j); }
};

template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Forma<T> {
  static constexpr std::string_view esperado() {
    constexpr std::array<std::string_view, 4> con = {"i8", "i16", "i32", "i64"};
    constexpr std::array<std::string_view, 4> sin = {"u8", "u16", "u32", "u64"};
    constexpr std::size_t i = sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : sizeof(T) == 4 ? 2 : 3;
    return std::is_signed_v<T> ? con[i] : sin[i];
  }
  static lectura::Leido<T> leer(const lectura::Valor& v) {
    if constexpr (std::is_signed_v<T>) {
      auto n = lectura::con_signo(v, esperado(), std::numeric_limits<T>::min(),
                                  std::numeric_limits<T>::max());
      if (!n) return std::unexpected(std::move(n.error()));
      return static_cast<T>(*n);
    } else {
      auto n = lectura::sin_signo(v, esperado(), std::numeric_limits<T>::max());
      if (!n) return std::unexpected(std::move(n.error()));
      return static_cast<T>(*n);
    }
  }
  static JsonOrdenado escribir(T n) { return n; }
};

template <class T>
struct Forma<std::optional<T>> {
  static lectura::Leido<std::optional<T>> leer(const lectura::Valor& v) {
    if (v.es_nulo()) return std::optional<T>();
    auto leido = Forma<T>::leer(v);
    if (!leido) return std::unexpected(std::move(leido.error()));
    return std::optional<T>(std::move(*leido));
  }
  static JsonOrdenado escribir(const std::optional<T>& o) {
    return o ? Forma<T>::escribir(*o) : JsonOrdenado(nullptr);
  }
};

template <class T>
struct Forma<std::vector<T>> {
  static lectura::Leido<std::vector<T>> leer(const lectura::Valor& v) {
    if (!v.es_lista()) return std::unexpected(lectura::tipo_invalido(v, "a sequence"));
    std::vector<T> lista;
    for (const lectura::Valor& e : v.elementos()) {
      auto leido = Forma<T>::leer(e);
      if (!leido) return std::unexpected(lectura::en_lugar(std::move(leido.error()), v.fin()));
      lista.push_back(std::move(*leido));
    }
    return lista;
  }
  static JsonOrdenado escribir(const std::vector<T>& lista) {
    JsonOrdenado a = JsonOrdenado::array();
    for (const T& e : lista) a.push_back(Forma<T>::escribir(e));
    return a;
  }
};

// A key given twice in text keeps its last value, as a nlohmann object does.
template <class T>
struct Forma<std::map<std::string, T>> {
  static lectura::Leido<std::map<std::string, T>> leer(const lectura::Valor& v) {
    if (!v.es_objeto()) return std::unexpected(lectura::tipo_invalido(v, "a map"));
    std::map<std::string, T> mapa;
    for (const lectura::Par& par : v.pares()) {
      auto leido = Forma<T>::leer(par.valor);
      if (!leido) return std::unexpected(lectura::en_lugar(std::move(leido.error()), v.fin()));
      mapa.insert_or_assign(std::string(par.clave), std::move(*leido));
    }
    return mapa;
  }
  static JsonOrdenado escribir(const std::map<std::string, T>& mapa) {
    JsonOrdenado o = JsonOrdenado::object();
    for (const auto& [clave, valor] : mapa) o[clave] = Forma<T>::escribir(valor);
    return o;
  }
};

// Array-only payloads: exactly their number of elements.
template <class... T>
struct Forma<std::tuple<T...>> {
  static constexpr std::size_t N = sizeof...(T);
  static std::string esperado() { return "a tuple of size " + std::to_string(N); }
  static lectura::Leido<std::tuple<T...>> leer(const lectura::Valor& v) {
    if (!v.es_lista()) return std::unexpected(lectura::tipo_invalido(v, esperado()));
    const std::vector<lectura::Valor> elementos = v.elementos();
    std::tuple<T...> t;
    std::optional<lectura::Error> error;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((leer_elemento<I>(t, elementos, v, error)) && ...);
    }(std::make_index_sequence<N>{});
    if (error) return std::unexpected(lectura::en_lugar(std::move(*error), v.fin()));
    if (elementos.size() > N) return std::unexpected(lectura::sobrantes(v, elementos, N));
    return t;
  }
  static JsonOrdenado escribir(const std::tuple<T...>& t) {
    JsonOrdenado a = JsonOrdenado::array();
    std::apply([&](const auto&... e) { (a.push_back(Forma<std::decay_t<decltype(e)>>::escribir(e)), ...); }, t);
    return a;
  }

 private:
  template <std::size_t I>
  static bool leer_elemento(std::tuple<T...>& t, const std::vector<lectura::Valor>& elementos,
                            const lectura::Valor& v, std::optional<lectura::Error>& error) {
    using E = std::tuple_element_t<I, std::tuple<T...>>;
    if (I >= elementos.size()) {
      error = lectura::longitud_invalida(elementos.size(), esperado(), v.fin());
      return false;
    }
    auto leido = Forma<E>::leer(elementos[I]);
    if (!leido) {
      error = std::move(leido.error());
      return false;
    }
    std::get<I>(t) = std::move(*leido);
    return true;
  }
};

// ---- Records -----------------------------------------------------------------------------

namespace lectura {

template <class D>
constexpr std::size_t cuenta_campos = std::tuple_size_v<decltype(D::campos)>;

// Object form: pairs in reading order; undeclared keys skipped unread.
template <class T, class D>
Leido<T> leer_pares(const D& decl, std::span<const Par> pares, std::optional<std::size_t> fin) {
  constexpr std::size_t N = std::tuple_size_v<decltype(decl.campos)>;
  const auto claves = std::apply([](const auto&... c) { return std::array<std::string_view, N>{c.clave...}; },
                                 decl.campos);
  T r{};
  std::array<bool, N> visto{};
  for (const Par& par : pares) {
    const std::size_t i = buscar(claves, par.clave);
    if (i == N) continue;
    if (visto[i]) return std::unexpected(campo_repetido(par.clave, par.fin_clave));
    visto[i] = true;
    std::optional<Error> error = con_indice<N>(i, [&](auto I) -> std::optional<Error> {
      const auto& campo = std::get<I()>(decl.campos);
      using M = typename std::decay_t<decltype(campo)>::Miembro;
      auto leido = Forma<M>::leer(par.valor);
      if (!leido) return std::move(leido.error());
      r.*campo.miembro = std::move(*leido);
      return std::nullopt;
    });
    if (error) return std::unexpected(en_lugar(std::move(*error), fin));
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (visto[i]) continue;
    std::optional<Error> error = con_indice<N>(i, [&](auto I) -> std::optional<Error> {
      const auto& campo = std::get<I()>(decl.campos);
      using C = std::decay_t<decltype(campo)>;
      if constexpr (C::presencia == Presencia::requerido) return campo_faltante(campo.clave, fin);
      r.*campo.miembro = typename C::Miembro{};
      return std::nullopt;
    });
    if (error) return std::unexpected(std::move(*error));
  }
  return r;
}

// Array form: element i is the i-th field; only defaulted fields may be missing at the end.
// Elements left over are the caller's to refuse.
template <class T, class D>
Leido<T> leer_elementos(const D& decl, std::span<const Valor> elementos,
                        std::string_view esperado, std::optional<std::size_t> fin) {
  constexpr std::size_t N = std::tuple_size_v<decltype(decl.campos)>;
  T r{};
  for (std::size_t i = 0; i < N; ++i) {
    std::optional<Error> error = con_indice<N>(i, [&](auto I) -> std::optional<Error> {
      const auto& campo = std::get<I()>(decl.campos);
      using C = std::decay_t<decltype(campo)>;
      if (I() >= elementos.size()) {
        if constexpr (C::presencia == Presencia::por_defecto) {
          r.*campo.miembro = typename C::Miembro{};
          return std::nullopt;
        }
        return longitud_invalida(elementos.size(), con_elementos(esperado, N), fin);
      }
      auto leido = Forma<typename C::Miembro>::leer(elementos[I()]);
      if (!leido) return std::move(leido.error());
      r.*campo.miembro = std::move(*leido);
      return std::nullopt;
    });
    if (error) return std::unexpected(en_lugar(std::move(*error), fin));
  }
  return r;
}

template <class T, class D>
Leido<T> leer_registro(const D& decl, const Valor& v, std::string_view esperado) {
  constexpr std::size_t N = std::tuple_size_v<decltype(decl.campos)>;
  if (v.es_objeto()) return leer_pares<T>(decl, v.pares(), v.fin());
  if (v.es_lista()) {
    const std::vector<Valor> elementos = v.elementos();
    auto r = leer_elementos<T>(decl, elementos, esperado, v.fin());
    if (r && elementos.size() > N) return std::unexpected(sobrantes(v, elementos, N));
    return r;
  }
  return std::unexpected(tipo_invalido(v, esperado));
}

template <class T, class D>
void escribir_campos(const D& decl, const T& r, JsonOrdenado& o) {
  std::apply(
      [&](const auto&... campo) {
        ((o[std::string(campo.clave)] =
              Forma<typename std::decay_t<decltype(campo)>::Miembro>::escribir(r.*campo.miembro)),
         ...);
      },
      decl.campos);
}

template <class T, class D>
JsonOrdenado escribir_registro(const D& decl, const T& r) {
  JsonOrdenado o = JsonOrdenado::object();
  escribir_campos(decl, r, o);
  return o;
}

}  // namespace lectura

template <class T>
  requires declarado<T> && lectura::es_registro<lectura::DeclaracionDe<T>>
struct Forma<T> {
  static constexpr auto decl = declaracion(Tipo<T>{});
  static std::string esperado() { return "struct " + std::string(decl.nombre); }
  static lectura::Leido<T> leer(const lectura::Valor& v) {
    return lectura::leer_registro<T>(decl, v, esperado());
  }
  static JsonOrdenado escribir(const T& r) { return lectura::escribir_registro(decl, r); }
};

// ---- Enumerations ------------------------------------------------------------------------

namespace lectura {

// A name, or a single-key object: `datos` is the object's value, none for a bare name.
template <class T, class F>
Leido<T> leer_externa(const Valor& v, std::span<const std::string_view> nombres, F&& leer_datos) {
  if (v.es_texto()) {
    const std::size_t i = buscar(nombres, v.texto());
    if (i == nombres.size())
      return std::unexpected(variante_desconocida(v.texto(), nombres, v.donde()));
    auto r = leer_datos(i, std::optional<Valor>());
    if (!r) return std::unexpected(en_lugar(std::move(r.error()), v.donde()));
    return r;
  }
  if (v.es_objeto()) {
    const std::vector<Par> pares = v.pares();
    // Text is read as it streams: the name and its data first, then the second key.
    if (v.de_texto() ? pares.empty() : pares.size() != 1)
      return std::unexpected(v.de_texto() ? Error{"expected value", v.fin()}
                                          : valor_invalido(v, "map with a single key"));
    const std::size_t i = buscar(nombres, pares[0].clave);
    if (i == nombres.size())
      return std::unexpected(variante_desconocida(pares[0].clave, nombres, pares[0].fin_clave));
    auto r = leer_datos(i, std::optional<Valor>(pares[0].valor));
    if (!r) return std::unexpected(en_lugar(std::move(r.error()), v.fin()));
    if (pares.size() > 1) return std::unexpected(Error{"expected value", pares[0].valor.fin()});
    return r;
  }
  if (v.de_texto()) return std::unexpected(Error{"expected value", *v.inicio() + 1});
  return std::unexpected(tipo_invalido(v, "string or map"));
}

std::optional<Error> sin_datos(const Valor& datos);  // a value without data: null only

}  // namespace lectura

template <class E>
  requires declarado<E> && lectura::es_nombres<lectura::DeclaracionDe<E>>
struct Forma<E> {
  static constexpr auto decl = declaracion(Tipo<E>{});
  static lectura::Leido<E> leer(const lectura::Valor& v) {
    return lectura::leer_externa<E>(
        v, decl.valores, [](std::size_t i, const std::optional<lectura::Valor>& datos) -> lectura::Leido<E> {
          if (datos)
            if (auto error = lectura::sin_datos(*datos)) return std::unexpected(std::move(*error));
          return static_cast<E>(i);
        });
  }
  static JsonOrdenado escribir(E e) { return std::string(decl.valores[static_cast<std::size_t>(e)]); }
};

// The declared name of a value of a plain enumeration ("RCE", "importar").
template <class E>
  requires declarado<E> && lectura::es_nombres<lectura::DeclaracionDe<E>>
constexpr std::string_view nombre_de(E e) {
  return declaracion(Tipo<E>{}).valores[static_cast<std::size_t>(e)];
}

namespace lectura {

template <class D>
constexpr auto nombres_de_variantes(const D& decl) {
  return std::apply(
      [](const auto&... v) { return std::array<std::string_view, sizeof...(v)>{v.nombre...}; },
      decl.variantes);
}

template <class D, class A>
std::string nombre_de_estructura(const D& decl) {
  return "struct variant " + std::string(decl.nombre) + "::" +
         std::string(declaracion(Tipo<A>{}).nombre);
}

template <class T, class D, class A>
T con_alternativa(const D& decl, A&& a) {
  T t{};
  t.*decl.valor = std::forward<A>(a);
  return t;
}

// The data of an externally tagged value; `datos` is none for a bare name.
template <class T, class D, class A>
Leido<T> leer_datos(const D& decl, const VarianteUnidad<A>&, const std::optional<Valor>& datos) {
  if (datos)
    if (auto error = sin_datos(*datos)) return std::unexpected(std::move(*error));
  return con_alternativa<T>(decl, A{});
}

template <class T, class D, class A, class M>
Leido<T> leer_datos(const D& decl, const VarianteEnvoltorio<A, M>& var,
                    const std::optional<Valor>& datos) {
  if (!datos) return std::unexpected(tipo_invalido("unit variant", "newtype variant", std::nullopt));
  auto leido = Forma<M>::leer(*datos);
  if (!leido) return std::unexpected(std::move(leido.error()));
  A a{};
  a.*var.miembro = std::move(*leido);
  return con_alternativa<T>(decl, std::move(a));
}

template <class T, class D, class A>
Leido<T> leer_datos(const D& decl, const VarianteEstructura<A>&, const std::optional<Valor>& datos) {
  if (!datos) return std::unexpected(tipo_invalido("unit variant", "struct variant", std::nullopt));
  constexpr auto decl_a = declaracion(Tipo<A>{});
  Leido<A> a = [&]() -> Leido<A> {
    if (datos->es_objeto()) return leer_pares<A>(decl_a, datos->pares(), datos->fin());
    if (datos->es_lista()) {
      const std::vector<Valor> elementos = datos->elementos();
      auto r = leer_elementos<A>(decl_a, elementos, nombre_de_estructura<D, A>(decl), datos->fin());
      if (r && elementos.size() > cuenta_campos<decltype(decl_a)>)
        return std::unexpected(sobrantes(*datos, elementos, cuenta_campos<decltype(decl_a)>));
      return r;
    }
    return std::unexpected(tipo_invalido(*datos, "struct variant"));
  }();
  if (!a) return std::unexpected(std::move(a.error()));
  return con_alternativa<T>(decl, std::move(*a));
}

// The fields of a tagged value: the pairs other than the tag, or the elements after it.
template <class T, class D, class A>
Leido<T> leer_etiquetada(const D& decl, const VarianteUnidad<A>&, std::span<const Par>,
                         std::optional<std::span<const Valor>> resto, std::optional<std::size_t> fin) {
  if (resto && !resto->empty())
    return std::unexpected(longitud_invalida(resto->size(), "0 elements in sequence", fin));
  return con_alternativa<T>(decl, A{});
}

template <class T, class D, class A>
Leido<T> leer_etiquetada(const D& decl, const VarianteEstructura<A>&, std::span<const Par> pares,
                         std::optional<std::span<const Valor>> resto, std::optional<std::size_t> fin) {
  constexpr auto decl_a = declaracion(Tipo<A>{});
  constexpr std::size_t N = cuenta_campos<decltype(decl_a)>;
  Leido<A> a = resto ? leer_elementos<A>(decl_a, *resto, nombre_de_estructura<D, A>(decl), fin)
                     : leer_pares<A>(decl_a, pares, fin);
  if (!a) return std::unexpected(en_lugar(std::move(a.error()), fin));
  if (resto && resto->size() > N)
    return std::unexpected(longitud_invalida(resto->size(), en_secuencia(N), fin));
  return con_alternativa<T>(decl, std::move(*a));
}

template <class T, class D, std::size_t N>
Leido<T> leer_etiqueta(const D& decl, const Valor& v, const std::array<std::string_view, N>& nombres) {
  // Tagged: the tag names the value, whatever the order of the keys.
  auto etiqueta = [&](const Valor& t) -> Leido<std::size_t> {
    if (!t.es_texto()) return std::unexpected(tipo_invalido(t, "variant identifier"));
    const std::size_t i = buscar(nombres, t.texto());
    if (i == N) return std::unexpected(variante_desconocida(t.texto(), nombres, t.donde()));
    return i;
  };
  std::optional<std::size_t> indice;
  std::vector<Par> resto_pares;
  std::vector<Valor> elementos;
  std::optional<std::span<const Valor>> resto_elementos;
  if (v.es_objeto()) {
    for (const Par& par : v.pares()) {
      if (par.clave != decl.etiqueta) {
        resto_pares.push_back(par);
        continue;
      }
      if (indice) return std::unexpected(campo_repetido(par.clave, par.fin_clave));
      auto i = etiqueta(par.valor);
      if (!i) return std::unexpected(std::move(i.error()));
      indice = *i;
    }
    if (!indice) return std::unexpected(campo_faltante(decl.etiqueta, v.fin()));
  } else if (v.es_lista()) {
    elementos = v.elementos();
    if (elementos.empty()) return std::unexpected(campo_faltante(decl.etiqueta, v.fin()));
    auto i = etiqueta(elementos[0]);
    if (!i) return std::unexpected(std::move(i.error()));
    indice = *i;
    resto_elementos = std::span<const Valor>(elementos).subspan(1);
  } else {
    return std::unexpected(tipo_invalido(v, "internally tagged enum " + std::string(decl.nombre)));
  }
  return con_indice<N>(*indice, [&](auto I) {
    return leer_etiquetada<T>(decl, std::get<I()>(decl.variantes), resto_pares, resto_elementos, v.fin());
  });
}

template <class T, class D>
Leido<T> leer_variantes(const D& decl, const Valor& v) {
  constexpr std::size_t N = std::tuple_size_v<decltype(decl.variantes)>;
  const std::array<std::string_view, N> nombres = nombres_de_variantes(decl);
  if constexpr (!D::etiquetada) {
    return leer_externa<T>(v, nombres, [&](std::size_t i, const std::optional<Valor>& datos) {
      return con_indice<N>(i, [&](auto I) { return leer_datos<T>(decl, std::get<I()>(decl.variantes), datos); });
    });
  } else {
    return leer_etiqueta<T>(decl, v, nombres);
  }
}

template <class D, class A>
void escribir_una(const D& decl, const VarianteUnidad<A>& var, const A&, JsonOrdenado& r) {
  if constexpr (!D::etiquetada) {
    r = std::string(var.nombre);
  } else {
    r = JsonOrdenado::object();
    r[std::string(decl.etiqueta)] = std::string(var.nombre);
  }
}

template <class D, class A, class M>
void escribir_una(const D&, const VarianteEnvoltorio<A, M>& var, const A& a, JsonOrdenado& r) {
  r = JsonOrdenado::object();
  r[std::string(var.nombre)] = Forma<M>::escribir(a.*var.miembro);
}

template <class D, class A>
void escribir_una(const D& decl, const VarianteEstructura<A>& var, const A& a, JsonOrdenado& r) {
  r = JsonOrdenado::object();
  if constexpr (!D::etiquetada) {
    r[std::string(var.nombre)] = escribir_registro(declaracion(Tipo<A>{}), a);
  } else {
    r[std::string(decl.etiqueta)] = std::string(var.nombre);
    escribir_campos(declaracion(Tipo<A>{}), a, r);
  }
}

template <class D, class A>
JsonOrdenado escribir_variante(const D& decl, const A& a) {
  JsonOrdenado r;
  std::apply(
      [&](const auto&... var) {
        auto una = [&](const auto& v) {
          if constexpr (std::is_same_v<typename std::decay_t<decltype(v)>::Alternativa, A>)
            escribir_una(decl, v, a, r);
        };
        (una(var), ...);
      },
      decl.variantes);
  return r;
}

}  // namespace lectura

template <class T>
  requires declarado<T> && lectura::es_variantes<lectura::DeclaracionDe<T>>
struct Forma<T> {
  static constexpr auto decl = declaracion(Tipo<T>{});
  static lectura::Leido<T> leer(const lectura::Valor& v) { return lectura::leer_variantes<T>(decl, v); }
  static JsonOrdenado escribir(const T& t) {
    return std::visit([](const auto& a) { return lectura::escribir_variante(decl, a); }, t.*decl.valor);
  }
};

// ---- Entry points ------------------------------------------------------------------------

// Reads a nlohmann value (a command argument, an opened payload); the error is one text.
template <class T>
std::expected<T, std::string> leer_json(const Json& valor) {
  auto leido = Forma<T>::leer(lectura::Valor(valor));
  if (!leido) return std::unexpected(std::move(leido.error().texto));
  return std::move(*leido);
}

// Reads JSON text (files, replies): a key written twice is seen, and every error ends with
// " at line L column C".
template <class T>
std::expected<T, std::string> leer_texto(std::string_view texto) {
  auto analisis = lectura::analizar(texto);
  if (!analisis) return std::unexpected(lectura::con_lugar(texto, analisis.error()));
  auto leido = Forma<T>::leer(lectura::Valor(analisis->raiz));
  if (!leido)
    return std::unexpected(lectura::con_lugar(texto, lectura::en_lugar(std::move(leido.error()), analisis->raiz.fin)));
  if (analisis->sobrante)
    return std::unexpected(lectura::con_lugar(texto, {"trailing characters", analisis->sobrante}));
  return std::move(*leido);
}

template <class T>
JsonOrdenado escribir_json(const T& valor) {
  return Forma<T>::escribir(valor);
}

// Compact JSON text, keys in declared order.
template <class T>
std::string escribir_texto(const T& valor) {
  return Forma<T>::escribir(valor).dump(-1, ' ', false, JsonOrdenado::error_handler_t::replace);
}

}  // namespace zulk::comandos
