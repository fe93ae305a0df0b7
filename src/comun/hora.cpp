// Local times in the program's written forms.
#include "comun/hora.hpp"

#include <algorithm>
#include <ctime>
#include <sstream>

#include <date/date.h>
#include <fmt/format.h>

#include "comun/fecha.hpp"

namespace zulk::comun {

namespace {

std::tm local(std::chrono::system_clock::time_point t) {
  const std::time_t s = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&s, &tm);
  return tm;
}

// The whole text read by a date pattern.
template <class T>
bool leer_con(std::string_view texto, const char* patron, T& valor) {
  std::istringstream entrada{std::string(texto)};
  entrada >> date::parse(patron, valor);
  return entrada && entrada.peek() == std::char_traits<char>::eof();
}

}  // namespace

std::string hora_rfc3339(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto segundos = floor<seconds>(t);
  const long long nanos = duration_cast<nanoseconds>(t - segundos).count();
  const std::tm tm = local(segundos);
  char base[32];
  std::strftime(base, sizeof base, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string r = base;
  if (nanos % 1'000'000 == 0 && nanos != 0) r += fmt::format(".{:03}", nanos / 1'000'000);
  else if (nanos % 1000 == 0 && nanos != 0) r += fmt::format(".{:06}", nanos / 1000);
  else if (nanos != 0) r += fmt::format(".{:09}", nanos);
  const long desfase = tm.tm_gmtoff / 60;
  r += fmt::format("{}{:02}:{:02}", desfase < 0 ? '-' : '+', std::abs(desfase) / 60, std::abs(desfase) % 60);
  return r;
}

std::optional<std::chrono::system_clock::time_point> leer_rfc3339(std::string_view t) {
  using namespace std::chrono;
  // "AAAA-MM-DDThh:mm:ss", an optional fraction, then "Z" or ±hh:mm; the parser checks the
  // ranges, the shape is checked here because it also takes short fields and signs.
  constexpr std::size_t largo_base = 19, cifras_reloj = 9;
  if (t.size() < largo_base || (t[10] != 'T' && t[10] != 't') || !leer_fecha_iso(t.substr(0, 10)) ||
      !con_forma(t.substr(11, 8), "dd:dd:dd"))
    return std::nullopt;
  std::string texto(t.substr(0, largo_base));
  texto[10] = 'T';
  std::string_view resto = t.substr(largo_base);
  if (resto.starts_with('.')) {
    const auto fin = std::min(resto.find_first_not_of("0123456789", 1), resto.size());
    if (fin == 1) return std::nullopt;
    texto += resto.substr(0, std::min(fin, cifras_reloj + 1));  // the clock keeps nanoseconds
    resto.remove_prefix(fin);
  }
  minutes desfase{0};
  if (resto != "Z" && resto != "z") {
    // Read as a duration, the offset's fields are not held to a clock's ranges.
    if (resto.size() != 6 || (resto[0] != '+' && resto[0] != '-') || !con_forma(resto.substr(1), "dd:dd") ||
        resto.substr(1, 2) > "23" || resto[4] > '5' || !leer_con(resto.substr(1), "%H:%M", desfase))
      return std::nullopt;
    if (resto[0] == '-') desfase = -desfase;
  }
  date::sys_time<nanoseconds> hora;
  if (!leer_con(texto, "%FT%T", hora)) return std::nullopt;
  return time_point_cast<system_clock::duration>(hora - desfase);
}

std::string hora_local(const char* patron, std::chrono::system_clock::time_point t) {
  const std::tm tm = local(t);
  char texto[64];
  const std::size_t n = std::strftime(texto, sizeof texto, patron, &tm);
  return std::string(texto, n);
}

}  // namespace zulk::comun
