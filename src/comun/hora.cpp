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

std::string hora_local(const char* patron, std::chrono::system_clock::time_point t) {
  const std::tm tm = local(t);
  char texto[64];
  const std::size_t n = std::strftime(texto, sizeof texto, patron, &tm);
  return std::string(texto, n);
}

}  // namespace zulk::comun
