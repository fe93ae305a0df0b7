// A text as a JSON string, as every JSON reader reads it back: the escapes, bytes left as
// they are, and the same text nlohmann's writer gives.
#include "comun/cadena_json.hpp"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zulk::comun {
namespace {

TEST(CadenaJson, EscapesYBytesTalCual) {
  struct {
    std::string texto;
    const char* json;
  } casos[] = {
      {"", R"("")"},
      {R"({"a": "b\c"})", R"("{\"a\": \"b\\c\"}")"},
      {"ñandú €", "\"ñandú €\""},
      {std::string("\b\t\n\f\r\x01\x1f\x7f", 8), "\"\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.json);
    std::string s = "x";
    anadir_cadena_json(s, c.texto);
    EXPECT_EQ(s, std::string("x") + c.json);
    EXPECT_EQ(s.substr(1), nlohmann::json(c.texto).dump());
    EXPECT_EQ(nlohmann::json::parse(s.substr(1)).get<std::string>(), c.texto);
  }
}

}  // namespace
}  // namespace zulk::comun
