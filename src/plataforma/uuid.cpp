// UUID text forms and the random version-4 identifiers of sessions and requests.
#include "plataforma/uuid.hpp"

#include <sodium.h>

#include <fmt/format.h>

#include "comun/hex.hpp"

namespace zulk::plataforma {

std::expected<Uuid, std::string> Uuid::leer(std::string_view texto) {
  std::string_view t = texto;
  if (t.starts_with("urn:uuid:")) t.remove_prefix(9);
  if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
  const bool con_guiones = t.size() == 36;
  if (!con_guiones && t.size() != 32)
    return std::unexpected(fmt::format(
        "invalid length: expected length 32 for simple format or 36 for hyphenated, found {}",
        t.size()));
  Uuid u;
  std::size_t digito = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (con_guiones && (i == 8 || i == 13 || i == 18 || i == 23)) {
      if (c != '-')
        return std::unexpected(fmt::format("invalid group separator at position {}: expected `-`", i + 1));
      continue;
    }
    const int v = comun::valor_hex(c);
    if (v < 0)
      return std::unexpected(fmt::format("invalid character at position {}: expected an ASCII hex digit", i + 1));
    u.bytes[digito / 2] = static_cast<unsigned char>(digito % 2 ? (u.bytes[digito / 2] | v) : v << 4);
    ++digito;
  }
  return u;
}

Uuid Uuid::v4() {
  Uuid u;
  randombytes_buf(u.bytes.data(), u.bytes.size());
  u.bytes[6] = static_cast<unsigned char>((u.bytes[6] & 0x0f) | 0x40);
  u.bytes[8] = static_cast<unsigned char>((u.bytes[8] & 0x3f) | 0x80);
  return u;
}

std::string Uuid::texto() const {
  static constexpr char hex[] = "0123456789abcdef";
  std::string s;
  s.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
    s.push_back(hex[bytes[i] >> 4]);
    s.push_back(hex[bytes[i] & 0x0f]);
  }
  return s;
}

}  // namespace zulk::plataforma
