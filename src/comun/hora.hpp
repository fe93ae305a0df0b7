// The local clock as the program writes it: RFC 3339 with the computer's offset, or a
// strftime pattern.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zulk::comun {

// "2024-03-05T14:07:09.123456-05:00": fractional digits in groups of three, as many as the
// time has (none for a whole second).
std::string hora_rfc3339(std::chrono::system_clock::time_point t = std::chrono::system_clock::now());

// An RFC 3339 date-time with its offset ("Z" or ±HH:MM, optional fraction); none for any
// other text.
std::optional<std::chrono::system_clock::time_point> leer_rfc3339(std::string_view texto);

// The local time in a strftime pattern ("%Y%m%d-%H%M%S").
std::string hora_local(const char* patron, std::chrono::system_clock::time_point t = std::chrono::system_clock::now());

}  // namespace zulk::comun
