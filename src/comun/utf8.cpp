// UTF-8 checks shared by every reader of outside text, and the conversions of other texts to it.
#include "comun/utf8.hpp"

namespace zulk::comun {

std::size_t leer_utf8(std::string_view s, std::size_t i, std::uint32_t& c) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n;
  std::uint32_t minimo, v;
  if (b < 0x80) {
    c = b;
    return 1;
  } else if ((b & 0xe0) == 0xc0) {
    n = 1, minimo = 0x80, v = b & 0x1f;
  } else if ((b & 0xf0) == 0xe0) {
    n = 2, minimo = 0x800, v = b & 0x0f;
  } else if ((b & 0xf8) == 0xf0) {
    n = 3, minimo = 0x10000, v = b & 0x07;
  } else {
    return 0;
  }
  if (s.size() - i <= n) return 0;
  for (std::size_t k = 1; k <= n; ++k) {
    const auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xc0) != 0x80) return 0;
    v = (v << 6) | (d & 0x3f);
  }
  if (v < minimo || v > 0x10ffff || (v >= 0xd800 && v <= 0xdfff)) return 0;
  c = v;
  return n + 1;
}

bool es_utf8(std::string_view s) {
  std::uint32_t c = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = leer_utf8(s, i, c);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void poner_utf8(std::string& r, std::uint32_t c) {
  if (c < 0x80) {
    r.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    r.push_back(static_cast<char>(0xC0 | (c >> 6)));
    r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    r.push_back(static_cast<char>(0xE0 | (c >> 12)));
    r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    r.push_back(static_cast<char>(0xF0 | (c >> 18)));
    r.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string utf8_con_reemplazo(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  std::uint32_t c = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = leer_utf8(s, i, c);
    if (n == 0) {
      poner_utf8(r, 0xFFFD);
      ++i;
    } else {
      r.append(s.substr(i, n));
      i += n;
    }
  }
  return r;
}

std::string de_utf16(std::string_view b, bool little) {
  std::string r;
  r.reserve(b.size());
  auto unidad = [&](std::size_t i) -> std::uint32_t {
    const auto x = static_cast<unsigned char>(b[i]), y = static_cast<unsigned char>(b[i + 1]);
    return little ? (std::uint32_t(y) << 8 | x) : (std::uint32_t(x) << 8 | y);
  };
  std::size_t i = 0;
  for (; i + 1 < b.size(); i += 2) {
    const std::uint32_t u = unidad(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
      const std::uint32_t v = unidad(i + 2);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        poner_utf8(r, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        i += 2;
        continue;
      }
    }
    poner_utf8(r, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  if (i < b.size()) poner_utf8(r, 0xFFFD);
  return r;
}

}  // namespace zulk::comun
