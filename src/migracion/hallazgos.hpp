// The finding maps of a migration: warnings and blocking findings, each message with its
// count and its first examples.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zulk::migracion {

struct Hallazgo {
  std::uint64_t cantidad = 0;
  std::vector<std::string> ejemplos;  // those of the first five occurrences
};

// Message text → finding, in byte order of the messages.
using Hallazgos = std::map<std::string, Hallazgo, std::less<>>;

inline constexpr std::size_t ejemplos_por_hallazgo = 5;

// One more occurrence of `mensaje`; its example is kept while fewer than five are.
void anotar(Hallazgos& hallazgos, std::string_view mensaje, std::string ejemplo);

}  // namespace zulk::migracion
