// The strict UTF-8 check that guards every reader of outside text.
#include "comun/utf8.hpp"

#include <string>

#include <gtest/gtest.h>

namespace zulk::comun {
namespace {

TEST(Utf8, Estricto) {
  struct Caso {
    std::string texto;
    bool valido;
  };
  const Caso casos[] = {
      {"", true},
      {"ascii", true},
      {"ñ€🦙", true},
      {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF
      {"\xc0\x80", false},          // overlong NUL
      {"\xe0\x80\xaf", false},      // overlong '/'
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xe2\x82", false},          // cut short
      {"\x80", false},              // lone continuation
      {"\xf8\x88\x80\x80\x80", false},
  };
  for (const auto& caso : casos) EXPECT_EQ(es_utf8(caso.texto), caso.valido) << testing::PrintToString(caso.texto);
}

}  // namespace
}  // namespace zulk::comun
