// The amount grammar of supporting documents, its half-up rounding and its text form.

#include <gtest/gtest.h>

#include "sustentos/importe.hpp"

namespace zulk::pruebas {
namespace {

using namespace sustentos;

TEST(ImportesXml, Gramatica) {
  const std::pair<std::string, std::string> leidos[] = {
      {"100", "100.00"},      {"100.", "100.00"},   {"0.125", "0.125"},   {"12.5", "12.50"},
      {"999999999999999.9999999999", "999999999999999.9999999999"}, {"007.10", "7.10"},
  };
  for (const auto& [texto, forma] : leidos) {
    const auto v = leer_importe(texto);
    ASSERT_TRUE(v.has_value()) << texto;
    EXPECT_EQ(formatear_importe(*v), forma) << texto;
  }
  for (const char* malo : {".5", "-1.00", "1e3", " 1", "1 ", "1,00", "", ".", "+1", "1234567890123456",
                           "1.12345678901", "1.2.3", "١٢"})
    EXPECT_FALSE(leer_importe(malo).has_value()) << malo;
}

TEST(ImportesXml, RedondeoMedioArriba) {
  const std::pair<std::string, std::int64_t> casos[] = {
      {"0.005", 1}, {"0.004999", 0}, {"0.0049999999", 0}, {"118.015", 11802}, {"118.0149999999", 11801}, {"0", 0}};
  for (const auto& [texto, centavos] : casos) EXPECT_EQ(centimos(*leer_importe(texto)), centavos) << texto;
}

}  // namespace
}  // namespace zulk::pruebas
