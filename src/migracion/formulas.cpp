// The formula translation: functions by prefix, conditions of SI, and a one-pass scan of
// plain expressions that copies operators and parentheses unchanged.
#include "migracion/formulas.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include "migracion/exigir.hpp"
#include "migracion/texto.hpp"

namespace zulk::migracion {

namespace {

using Traduccion = std::expected<std::string, std::string>;

std::unexpected<std::string> rechazo(std::string texto) { return std::unexpected(std::move(texto)); }

bool digito(char c) { return c >= '0' && c <= '9'; }

Traduccion acotada(std::string texto) {
  if (texto.size() > largo_maximo_formula) return rechazo("Fórmula demasiado extensa");
  return texto;
}

// Digits only, within 64 bits.
std::optional<std::uint64_t> sin_signo(std::string_view texto) {
  if (texto.empty() || !std::ranges::all_of(texto, digito)) return std::nullopt;
  std::uint64_t v = 0;
  if (std::from_chars(texto.data(), texto.data() + texto.size(), v).ec != std::errc()) return std::nullopt;
  return v;
}

// RDR's precision: a signed decimal integer from -12 to 12.
std::optional<int> precision(std::string_view texto) {
  const bool negativa = texto.starts_with('-');
  if (negativa || texto.starts_with('+')) texto.remove_prefix(1);
  const auto m = sin_signo(texto);
  if (!m || *m > 12) return std::nullopt;
  return negativa ? -static_cast<int>(*m) : static_cast<int>(*m);
}

// Digits and points: digits, digits point digits, or point digits.
bool constante_valida(std::string_view run) {
  const std::size_t punto = run.find('.');
  if (punto == std::string_view::npos) return true;
  const std::string_view despues = run.substr(punto + 1);
  return !despues.empty() && despues.find('.') == std::string_view::npos;
}

Traduccion expresion(std::string_view f, std::uint64_t bases, std::span<const std::string> valores) {
  const auto incompatible = [&] { return rechazo("Fórmula no compatible · " + std::string(f)); };
  std::string salida;
  bool espera_operando = true;
  std::size_t profundidad = 0;
  std::size_t i = 0;
  while (i < f.size()) {
    const char c = f[i];
    if (c == '(') {
      if (!espera_operando) return incompatible();
      salida += c;
      ++profundidad;
      ++i;
    } else if (c == ')') {
      if (espera_operando || profundidad == 0) return incompatible();
      salida += c;
      --profundidad;
      ++i;
    } else if (c == '*' || c == '/') {
      if (espera_operando) return incompatible();
      salida += c;
      espera_operando = true;
      ++i;
    } else if (c == '+' || c == '-') {
      salida += c;
      espera_operando = true;
      ++i;
    } else if (digito(c) || c == '.') {
      if (!espera_operando) return incompatible();
      std::size_t fin = i;
      while (fin < f.size() && (digito(f[fin]) || f[fin] == '.')) ++fin;
      const std::string_view run = f.substr(i, fin - i);
      if (!constante_valida(run)) return rechazo("Constante inválida");
      salida += run;
      espera_operando = false;
      i = fin;
    } else if (c == 'B' || c == 'L') {
      if (!espera_operando) return incompatible();
      std::size_t fin = i + 1;
      while (fin < f.size() && digito(f[fin])) ++fin;
      const auto numero = sin_signo(f.substr(i + 1, fin - i - 1));
      if (!numero || *numero == 0) return rechazo("Referencia inválida");
      if (c == 'B') {
        if (*numero > bases) return rechazo("Falta la base B" + std::to_string(*numero));
        salida += 'B' + std::to_string(*numero);
      } else {
        const auto valor = exigir_referencia(*numero <= valores.size() ? &valores[*numero - 1] : nullptr,
                                             "Referencia a una línea no disponible");
        if (!valor) return rechazo(valor.error());
        salida += '(' + valor->get() + ')';
      }
      espera_operando = false;
      i = fin;
    } else {
      return incompatible();
    }
    if (salida.size() > largo_maximo_formula) return rechazo("Fórmula demasiado extensa");
  }
  if (espera_operando || profundidad != 0) return rechazo("Fórmula incompleta");
  return salida;
}

// SI(c,a,b). "X>Y.OR.X<0" is kept whole as a nested SI, so that a value below zero takes the
// true branch as in the source.
Traduccion condicional(std::string_view f, std::uint64_t bases, std::span<const std::string> valores) {
  const auto args = argumentos_funcion(f, "SI(", 3);
  if (!args) return rechazo(args.error());
  const std::string_view c = (*args)[0];
  const auto traducir = [&](std::string_view x) { return traducir_formula(x, bases, valores); };
  if (const std::size_t o = c.find(".OR."); o != std::string_view::npos) {
    const std::string_view izquierda = c.substr(0, o), derecha = c.substr(o + 4);
    const std::size_t mayor = izquierda.find('>');
    if (mayor == std::string_view::npos) return rechazo("Condición incompatible");
    const std::string_view x = izquierda.substr(0, mayor), y = izquierda.substr(mayor + 1);
    const std::string_view numero = x.substr(std::min<std::size_t>(x.size(), 1));
    if (!x.starts_with('B') || !sin_signo(numero.starts_with('+') ? numero.substr(1) : numero) ||
        derecha != std::string(x) + "<0")
      return rechazo("Condición incompatible");
    const auto xt = traducir(x);
    if (!xt) return xt;
    const auto yt = traducir(y);
    if (!yt) return yt;
    const auto a = traducir((*args)[1]);
    if (!a) return a;
    const auto b = traducir((*args)[2]);
    if (!b) return b;
    return acotada("SI(" + *xt + ">" + *yt + ";" + *a + ";SI(" + *xt + "<0;" + *a + ";" + *b + "))");
  }
  const std::size_t igual = c.find('=');
  if (igual == std::string_view::npos) return rechazo("Condición incompatible");
  const auto izquierda = traducir(c.substr(0, igual));
  if (!izquierda) return izquierda;
  const auto derecha = traducir(c.substr(igual + 1));
  if (!derecha) return derecha;
  const auto a = traducir((*args)[1]);
  if (!a) return a;
  const auto b = traducir((*args)[2]);
  if (!b) return b;
  return acotada("SI(" + *izquierda + "=" + *derecha + ";" + *a + ";" + *b + ")");
}

}  // namespace

std::string preparar_formula(std::string_view fuente, std::string_view codigo_igv) {
  std::string f = sin_blancos(mayusculas(fuente));
  for (std::size_t p = f.find("<<IGV>>"); p != std::string::npos; p = f.find("<<IGV>>", p + codigo_igv.size()))
    f.replace(p, 7, codigo_igv);
  return f;
}

std::expected<std::vector<std::string_view>, std::string> argumentos_funcion(std::string_view f,
                                                                           std::string_view nombre,
                                                                           std::size_t cantidad) {
  if (f.size() <= nombre.size() || !f.starts_with(nombre) || !f.ends_with(')')) return rechazo("Función incompatible");
  const std::string_view dentro = f.substr(nombre.size(), f.size() - nombre.size() - 1);
  std::vector<std::string_view> args;
  std::ptrdiff_t profundidad = 0;
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < dentro.size(); ++i) {
    if (dentro[i] == '(') {
      ++profundidad;
    } else if (dentro[i] == ')') {
      if (--profundidad < 0) return rechazo("Paréntesis inválidos");
    } else if (dentro[i] == ',' && profundidad == 0) {
      args.push_back(dentro.substr(inicio, i - inicio));
      inicio = i + 1;
    }
  }
  args.push_back(dentro.substr(inicio));
  if (profundidad != 0 || args.size() != cantidad) return rechazo("Argumentos incompatibles");
  return args;
}

std::expected<std::string, std::string> traducir_formula(std::string_view f, std::uint64_t bases,
                                                         std::span<const std::string> valores) {
  if (f.empty() || std::ranges::any_of(f, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return rechazo("Fórmula vacía o incompatible");
  const auto traducir = [&](std::string_view x) { return traducir_formula(x, bases, valores); };
  if (f.size() >= 4 && f.starts_with("RDR(")) {
    const auto args = argumentos_funcion(f, "RDR(", 2);
    if (!args) return rechazo(args.error());
    const auto p = exigir_valor(precision((*args)[1]), "Precisión de redondeo incompatible");
    if (!p) return rechazo(p.error());
    const auto x = traducir((*args)[0]);
    if (!x) return x;
    return acotada(*p == 2 ? "REDONDEAR(" + *x + ")" : "REDONDEAR(" + *x + ";" + std::to_string(*p) + ")");
  }
  // The rule of three a·c/b translates a, c, b in that order; the percentage a·b/100 a, b.
  if (f.size() >= 4 && (f.starts_with("RTS(") || f.starts_with("PRC("))) {
    const bool regla_de_tres = f.starts_with("RTS(");
    const auto args = argumentos_funcion(f, f.substr(0, 4), regla_de_tres ? 3 : 2);
    if (!args) return rechazo(args.error());
    std::vector<std::string> t;
    for (const std::size_t i : regla_de_tres ? std::vector<std::size_t>{0, 2, 1} : std::vector<std::size_t>{0, 1}) {
      auto x = traducir((*args)[i]);
      if (!x) return x;
      t.push_back(std::move(*x));
    }
    return acotada(regla_de_tres ? "(" + t[0] + ")*(" + t[1] + ")/(" + t[2] + ")" : "(" + t[0] + ")*(" + t[1] + ")/100");
  }
  if (f.size() >= 3 && f.starts_with("SI(")) return condicional(f, bases, valores);
  return expresion(f, bases, valores);
}

std::expected<Partida, std::string> orientar_partida(std::string_view x, std::string_view dh) {
  const bool negada = x.starts_with('-') || x.starts_with("(-");
  std::string formula = negada ? "-(" + std::string(x) + ")" : std::string(x);
  if (formula.size() > largo_maximo_formula) return rechazo("Fórmula demasiado extensa");
  const bool haber = (dh == "H") != negada;
  std::string valor = (negada ? "-REDONDEAR(" : "REDONDEAR(") + formula + ")";
  return Partida{std::move(formula), haber ? "haber" : "debe", std::move(valor)};
}

}  // namespace zulk::migracion
