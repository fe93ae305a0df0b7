// The hex form of bytea, both ways.
#include "db/binario.hpp"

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
