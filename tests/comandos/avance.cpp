// Progress messages: their compact text, the channel number, and sending that never fails.
#include "comandos/avance.hpp"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zulk::comandos {
namespace {

class RespuestaAnotada : public Respuesta {
 public:
  void avance(std::string_view avance_json) override {
    if (falla) throw std::runtime_error("la página se fue");
    avances.emplace_back(avance_json);
  }
  void terminar(bool, std::string_view) override {}
  std::vector<std::string> avances;
  bool falla = false;
};

TEST(Avance, SeEscribeCompactoConEtapaHechosYTotal) {
  EXPECT_EQ(escribir_texto(Avance{"Verificando el respaldo completo…", 3, 18446744073709551615u}),
            R"({"etapa":"Verificando el respaldo completo…","hechos":3,"total":18446744073709551615})");
}

TEST(Avance, ElNumeroDelCanal) {
  struct {
    const char* texto;
    std::optional<std::uint32_t> numero;
  } casos[] = {
      {"__CHANNEL__:0", 0},
      {"__CHANNEL__:42", 42},
      {"__CHANNEL__:4294967295", 4294967295u},
      {"__CHANNEL__:4294967296", std::nullopt},
      {"__CHANNEL__:", std::nullopt},
      {"__CHANNEL__:+1", std::nullopt},
      {"__CHANNEL__: 1", std::nullopt},
      {"__channel__:1", std::nullopt},
      {"x__CHANNEL__:1", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(numero_de_canal(c.texto), c.numero);
  }
}

TEST(Avance, LosAvisosSalenEnOrdenPorLaRespuestaDeLaLlamada) {
  auto respuesta = std::make_shared<RespuestaAnotada>();
  const Canal canal{1, respuesta};
  avisar_avance(canal, "Leyendo los archivos de origen…");
  avisar_avance(canal, "Copiando", 2, 10);
  EXPECT_EQ(respuesta->avances, (std::vector<std::string>{
                                    R"({"etapa":"Leyendo los archivos de origen…","hechos":0,"total":0})",
                                    R"({"etapa":"Copiando","hechos":2,"total":10})"}));
}

TEST(Avance, UnAvisoQueNoPuedeSalirSeDescarta) {
  auto respuesta = std::make_shared<RespuestaAnotada>();
  respuesta->falla = true;
  EXPECT_NO_THROW(avisar_avance(Canal{1, respuesta}, "Copiando", 1, 2));
  EXPECT_NO_THROW(avisar_avance(Canal{1, nullptr}, "Copiando", 1, 2));
  // A text that is not UTF-8 still goes out rather than failing the command.
  respuesta->falla = false;
  avisar_avance(Canal{1, respuesta}, "a\xff");
  ASSERT_EQ(respuesta->avances.size(), 1u);
}

}  // namespace
}  // namespace zulk::comandos
