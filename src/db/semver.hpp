// Semantic versions (semver 2.0): strict reading and precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zulk::db {

struct Semver {
  std::uint64_t mayor = 0, menor = 0, parche = 0;
  std::string previa;  // pre-release identifiers, empty when none
  std::string build;   // build metadata, ignored by the order

  // Precedence: numbers first, then a pre-release sorts before its release.
  std::strong_ordering operator<=>(const Semver& otra) const;
  bool operator==(const Semver& otra) const { return (*this <=> otra) == 0; }
  std::string texto() const;
};

// Precedence, and between equal ones the build part: absent lowest, else identifier by
// identifier as for a pre-release.
std::strong_ordering comparar_con_build(const Semver& a, const Semver& b);

// Nothing unless `texto` is exactly a semantic version (no leading zeros, no "v").
std::optional<Semver> leer_semver(std::string_view texto);

}  // namespace zulk::db
