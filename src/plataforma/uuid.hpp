// 128-bit UUIDs: parsing from text, the hyphenated lower-case form, random version 4.
#pragma once

#include <array>
#include <compare>
#include <expected>
#include <string>
#include <string_view>

namespace zulk::plataforma {

struct Uuid {
  std::array<unsigned char, 16> bytes{};

  // Accepts the hyphenated form, the 32-digit simple form, braces and the "urn:uuid:" prefix;
  // the error is the reason, in English.
  static std::expected<Uuid, std::string> leer(std::string_view texto);
  static Uuid v4();
  std::string texto() const;
  auto operator<=>(const Uuid&) const = default;
};

}  // namespace zulk::plataforma
