// The reader of the RFC 3339 times the program writes in its backup schedule.
#include "comun/hora.hpp"

#include <gtest/gtest.h>

namespace zulk::comun {
namespace {

using namespace std::chrono;

TEST(Hora, LeeRfc3339ConDesfaseYFraccionYNadaMas) {
  const auto base = sys_days{2024y / March / 5} + 14h + 7min + 9s;
  const struct {
    const char* texto;
    std::optional<system_clock::time_point> hora;
  } casos[] = {
      {"2024-03-05T14:07:09Z", base},
      {"2024-03-05t14:07:09z", base},
      {"2024-03-05T09:07:09-05:00", base},
      {"2024-03-05T19:37:09+05:30", base},
      {"2024-03-05T14:07:09.5Z", base + 500ms},
      {"2024-03-05T09:07:09.123456-05:00", base + 123456us},
      {"2024-03-05T14:07:09.123456789Z", base + 123456789ns},
      {"2024-03-05T14:07:09.1234567891Z", base + 123456789ns},  // the clock keeps nanoseconds
      {"2024-03-04T23:59:59+23:59", sys_days{2024y / March / 4} + 59s},
      {"2024-03-05T00:00:00-23:59", sys_days{2024y / March / 5} + 23h + 59min},
      {"2024-02-29T00:00:00Z", sys_days{2024y / February / 29}},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2024-04-31T00:00:00Z", std::nullopt},
      {"2024-03-05T24:00:00Z", std::nullopt},
      {"2024-03-05T14:60:09Z", std::nullopt},
      {"2024-03-05T14:07:60Z", std::nullopt},
      {"2024-03-05T14:07:09+24:00", std::nullopt},
      {"2024-03-05T14:07:09+05:60", std::nullopt},
      {"2024-03-05T14:07:09+0500", std::nullopt},
      {"2024-03-05T14:07:09+5:00", std::nullopt},
      {"2024-03-05T14:07:09", std::nullopt},  // no offset: not a moment
      {"2024-03-05T14:07:09.Z", std::nullopt},
      {"2024-03-05T14:07:9Z", std::nullopt},
      {"2024-03-05 14:07:09Z", std::nullopt},
      {"2024-3-05T14:07:09Z", std::nullopt},
      {"+024-03-05T14:07:09Z", std::nullopt},
      {"2024-03-05T14:07:09Z ", std::nullopt},
      {"2024-03-05", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(leer_rfc3339(c.texto), c.hora) << c.texto;
}

TEST(Hora, LoEscritoSeLeeIgual) {
  const auto base = system_clock::time_point{sys_days{2024y / March / 5} + 14h + 7min + 9s};
  for (const auto t : {base, base + 123ms, base + 123456us, base + 123456789ns})
    EXPECT_EQ(leer_rfc3339(hora_rfc3339(t)), t) << hora_rfc3339(t);
}

}  // namespace
}  // namespace zulk::comun
