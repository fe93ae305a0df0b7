// Local times in the program's written forms.
#include "comun/hora.hpp"

#include <ctime>

#include <fmt/format.h>

namespace zulk::comun {

namespace {

std::tm local(std::chrono::system_clock::time_point t) {
  const std::time_t s = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&s, &tm);
  return tm;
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
  const auto digitos = [&](std::size_t desde, std::size_t n) -> std::optional<int> {
    if (desde + n > t.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = desde; i < desde + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return std::nullopt;
      v = v * 10 + (t[i] - '0');
    }
    return v;
  };
  if (t.size() < 20 || t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != 't') || t[13] != ':' || t[16] != ':')
    return std::nullopt;
  const auto anio = digitos(0, 4), mes = digitos(5, 2), dia = digitos(8, 2), h = digitos(11, 2), m = digitos(14, 2),
             s = digitos(17, 2);
  if (!anio || !mes || !dia || !h || !m || !s || *mes < 1 || *mes > 12 || *dia < 1 || *dia > 31 || *h > 23 || *m > 59 ||
      *s > 60)
    return std::nullopt;
  std::size_t i = 19;
  long long nanos = 0;
  if (i < t.size() && t[i] == '.') {
    std::size_t n = 0;
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++n)
      if (n < 9) nanos = nanos * 10 + (t[i] - '0');
    if (n == 0) return std::nullopt;
    for (; n < 9; ++n) nanos *= 10;
  }
  long desfase = 0;
  if (i + 1 == t.size() && (t[i] == 'Z' || t[i] == 'z')) {
  } else if (i + 6 == t.size() && (t[i] == '+' || t[i] == '-') && t[i + 3] == ':') {
    const auto dh = digitos(i + 1, 2), dm = digitos(i + 4, 2);
    if (!dh || !dm || *dh > 23 || *dm > 59) return std::nullopt;
    desfase = (t[i] == '-' ? -1 : 1) * (*dh * 3600L + *dm * 60L);
  } else {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = *anio - 1900, tm.tm_mon = *mes - 1, tm.tm_mday = *dia, tm.tm_hour = *h, tm.tm_min = *m, tm.tm_sec = *s;
  const std::time_t utc = timegm(&tm) - desfase;
  return std::chrono::system_clock::from_time_t(utc) +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(nanos));
}

std::string hora_local(const char* patron, std::chrono::system_clock::time_point t) {
  const std::tm tm = local(t);
  char texto[64];
  const std::size_t n = std::strftime(texto, sizeof texto, patron, &tm);
  return std::string(texto, n);
}

}  // namespace zulk::comun
