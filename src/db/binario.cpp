// The hex form of bytea, both ways, and the binary form of bytea[].
#include "db/binario.hpp"

#include <cstdint>

namespace zulk::db {

namespace {

int cifra(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Param bytea(std::string_view bytes) {
  static constexpr char cifras[] = "0123456789abcdef";
  std::string t;
  t.reserve(2 + 2 * bytes.size());
  t += "\\x";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    t += cifras[b >> 4];
    t += cifras[b & 15];
  }
  Param p(std::move(t));
  p.tipo = 17;  // bytea
  return p;
}

Param arreglo_bytea(const std::vector<std::string_view>& valores) {
  // One dimension without nulls: its count of dimensions, null flag, element type, length and
  // lower bound, then each element's length and bytes, every integer 4 bytes big-endian.
  std::size_t largo = 20;
  for (const auto v : valores) largo += 4 + v.size();
  std::string t;
  t.reserve(largo);
  const auto entero = [&](std::uint32_t n) {
    for (int corrimiento = 24; corrimiento >= 0; corrimiento -= 8) t += static_cast<char>(n >> corrimiento & 0xff);
  };
  entero(1);
  entero(0);
  entero(17);  // bytea
  entero(static_cast<std::uint32_t>(valores.size()));
  entero(1);
  for (const auto v : valores) {
    entero(static_cast<std::uint32_t>(v.size()));
    t += v;
  }
  Param p(std::move(t));
  p.tipo = 1001;  // bytea[]
  p.binario = true;
  return p;
}

std::optional<std::string> leer_bytea(std::string_view t) {
  if (!t.starts_with("\\x") || t.size() % 2 != 0) return std::nullopt;
  std::string r;
  r.reserve(t.size() / 2 - 1);
  for (std::size_t i = 2; i < t.size(); i += 2) {
    const int a = cifra(t[i]), b = cifra(t[i + 1]);
    if (a < 0 || b < 0) return std::nullopt;
    r.push_back(static_cast<char>(a << 4 | b));
  }
  return r;
}

}  // namespace zulk::db
