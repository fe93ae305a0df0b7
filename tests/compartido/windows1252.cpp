// Windows-1252 decoding: the high half of the table, and the two readings of its undefined bytes.
#include "comun/windows1252.hpp"

#include <string>

#include <gtest/gtest.h>

namespace zulk::comun {
namespace {

TEST(Windows1252, DecodificaCadaZonaDeLaTabla) {
  struct {
    std::string bytes;
    std::string reemplazo;
    std::string c1;
  } casos[] = {
      {"ASCII 123", "ASCII 123", "ASCII 123"},
      {"\xD1" "and\xFA", "Ñandú", "Ñandú"},
      {"\x80 \x8A\x9A \x9F \x99 \x85", "€ Šš Ÿ ™ …", "€ Šš Ÿ ™ …"},
      {"\x93" "cita\x94 \x96 \x97", "“cita” – —", "“cita” – —"},
      {"\x81\x8D\x8F\x90\x9D", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", "\u0081\u008D\u008F\u0090\u009D"},
      {std::string("a\0b", 3), std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\xA0\xFF", "\u00A0ÿ", "\u00A0ÿ"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.reemplazo);
    EXPECT_EQ(de_windows1252(c.bytes), c.reemplazo);
    EXPECT_EQ(de_windows1252(c.bytes, Indefinidos::c1), c.c1);
  }
}

}  // namespace
}  // namespace zulk::comun
