// The name rule of generated registers and constancias, and the check of a register query.
#include "sire/nombres.hpp"

#include <gtest/gtest.h>

namespace zulk::sire {
namespace {

using comandos::Libro;

constexpr const char* ruc = "20100070970";
const std::string prefijo_rce = "LE2010007097020240300080400";

std::string revisar(const Consulta& consulta, const std::string& nombre) {
  auto r = revisar_nombre_sire(consulta, ruc, nombre);
  return r ? (*r ? "con movimiento" : "sin movimiento") : r.error();
}

TEST(NombresSire, LaReglaDelNombre) {
  const Consulta registro{"202403", Libro::RCE, "PEN", std::nullopt};
  const Consulta constancia{"202403", Libro::RCE, "PEN", "x"};
  const Consulta en_dolares{"202403", Libro::RCE, "USD", std::nullopt};
  const Consulta ventas{"202403", Libro::RVIE, "PEN", std::nullopt};
  const std::string esperado = "Comprueba empresa, mes y libro. Se espera el nombre original " + prefijo_rce + "01… o " +
                               prefijo_rce + "02…";
  struct Caso {
    const Consulta* consulta;
    std::string nombre;
    std::string resultado;
  } casos[] = {
      {&registro, prefijo_rce + "021112.TXT", "con movimiento"},
      {&registro, "le2010007097020240300080400021112.zip", "con movimiento"},
      {&registro, prefijo_rce + "011012.txt", "sin movimiento"},
      {&registro, prefijo_rce + "021112", "Falta la extensión del archivo"},
      {&registro, prefijo_rce + "021112.pdf", "Selecciona el TXT o ZIP del registro o el PDF de la constancia"},
      {&constancia, prefijo_rce + "021112.txt", "Selecciona el TXT o ZIP del registro o el PDF de la constancia"},
      {&constancia, prefijo_rce + "0111120.pdf", "con movimiento"},
      {&constancia, prefijo_rce + "0111121.pdf", esperado},
      {&registro, prefijo_rce + "0211120.txt", esperado},
      {&registro, prefijo_rce + "121112.txt", esperado},
      {&registro, prefijo_rce + "031112.txt", esperado},
      {&registro, prefijo_rce + "023112.txt", esperado},
      {&registro, prefijo_rce + "021212.txt", esperado},
      {&registro, prefijo_rce + "021132.txt", esperado},
      {&registro, prefijo_rce + "021111.txt", esperado},
      {&registro, prefijo_rce + "02111.txt", esperado},
      {&registro, "LE2010007097020240400080400021112.txt", esperado},
      {&ventas, prefijo_rce + "021112.txt",
       "Comprueba empresa, mes y libro. Se espera el nombre original LE201000709702024030014040001… o "
       "LE201000709702024030014040002…"},
      {&registro, prefijo_rce + "021122.txt", "La moneda contable del archivo no coincide con la empresa"},
      {&en_dolares, prefijo_rce + "021112.txt", "La moneda contable del archivo no coincide con la empresa"},
      {&en_dolares, prefijo_rce + "021122.txt", "con movimiento"},
      {&registro, "a.b." + prefijo_rce + "021112.txt", esperado},
  };
  for (const auto& c : casos) EXPECT_EQ(revisar(*c.consulta, c.nombre), c.resultado) << c.nombre;
}

TEST(NombresSire, LaConsultaSeRevisaAntesDeDescargar) {
  const std::string invalida = "Revisa el período y moneda contable";
  struct Caso {
    Consulta consulta;
    std::string resultado;
  } casos[] = {
      {{"202403", Libro::RCE, "PEN", std::nullopt}, ""},
      {{"20243", Libro::RCE, "PEN", std::nullopt}, invalida},
      {{"2024-3", Libro::RCE, "PEN", std::nullopt}, invalida},
      {{"202403", Libro::RCE, "pen", std::nullopt}, invalida},
      {{"202403", Libro::RCE, "EUR", std::nullopt}, invalida},
      {{"202403", Libro::RCE, "PEN", prefijo_rce + "0111120.pdf"}, ""},
      {{"202403", Libro::RCE, "PEN", "constancia.pdf"},
       "Comprueba empresa, mes y libro. Se espera el nombre original " + prefijo_rce + "01… o " + prefijo_rce + "02…"},
  };
  for (const auto& c : casos) {
    auto r = nombre_registro_sire(c.consulta, ruc);
    EXPECT_EQ(r ? "" : r.error(), c.resultado) << c.consulta.mes << " " << c.consulta.moneda;
  }
}

}  // namespace
}  // namespace zulk::sire
