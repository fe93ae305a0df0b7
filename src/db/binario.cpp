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

void hex(std::string& t, std::string_view bytes) {
  static constexpr char cifras[] = "0123456789abcdef";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    t += cifras[b >> 4];
    t += cifras[b & 15];
  }
}

}  // namespace

Param bytea(std::string_view bytes) {
  std::string t;
  t.reserve(2 + 2 * bytes.size());
  t += "\\x";
  hex(t, bytes);
  Param p(std::move(t));
  p.tipo = 17;  // bytea
  return p;
}

Param arreglo_bytea(const std::vector<std::string_view>& valores) {
  std::size_t largo = 2;
  for (const auto v : valores) largo += 6 + 2 * v.size();
  std::string t;
  t.reserve(largo);
  t += '{';
  for (std::size_t i = 0; i < valores.size(); ++i) {
    // Quoted with the backslash doubled, so that each element reads as \x and its digits.
    t += i ? ",\"\\\\x" : "\"\\\\x";
    hex(t, valores[i]);
    t += '"';
  }
  t += '}';
  Param p(std::move(t));
  p.tipo = 1001;  // bytea[]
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
