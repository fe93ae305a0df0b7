// The chart file reader: each rule of the format and the first fault it reports.
#include "empresas/archivo_plan.hpp"

#include <gtest/gtest.h>

namespace zulk::empresas {
namespace {

std::string leer(std::string_view texto) {
  auto r = leer_archivo_plan(texto);
  if (!r) return r.error();
  std::string t;
  for (const auto& c : *r) t += c.codigo + "=" + c.descripcion + ";";
  return t;
}

TEST(ArchivoPlan, ReglasDelFormato) {
  struct Caso {
    const char* nombre;
    std::string_view texto;
    const char* esperado;
  } casos[] = {
      {"dos marcas y cabecera en mayúsculas", "\xEF\xBB\xBF\xEF\xBB\xBF" "C\xC3\x93" "DIGO\tNOMBRE\n10\tCaja\n", "10=Caja;"},
      {"cabecera sin tilde", "codigo\tdescripcion\n10\tCaja", "10=Caja;"},
      {"cabecera en la línea 2", "10\tCaja\nc\xC3\xB3" "digo\tx\n", "Línea 2: código o descripción inválidos"},
      {"cabecera sin tabulador", "c\xC3\xB3" "digo\n10\tCaja\n",
       "Línea 1: se esperan código y descripción separados por tabulador"},
      {"solo la cabecera", "c\xC3\xB3" "digo\tnombre\n", "El archivo no contiene cuentas"},
      {"vacío", "", "El archivo no contiene cuentas"},
      {"solo blancos", " \n\t\n", "El archivo no contiene cuentas"},
      {"espacios en lugar de tabulador", "10 Caja\n", "Línea 1: se esperan código y descripción separados por tabulador"},
      {"dos tabuladores", "10\tCaja\t\n", "Línea 1: se esperan código y descripción separados por tabulador"},
      {"un dígito", "1\tActivo\n", "Línea 1: código o descripción inválidos"},
      {"trece dígitos", "1234567890123\tX\n", "Línea 1: código o descripción inválidos"},
      {"doce dígitos con sus superiores", "10\ta\n101\ta\n1011\ta\n10111\ta\n101111\ta\n1011111\ta\n10111111\ta\n"
                                          "101111111\ta\n1011111111\ta\n10111111111\ta\n101111111111\tb\n",
       "10=a;101=a;1011=a;10111=a;101111=a;1011111=a;10111111=a;101111111=a;1011111111=a;10111111111=a;"
       "101111111111=b;"},
      {"letra en el código", "1A\tX\n", "Línea 1: código o descripción inválidos"},
      {"descripción vacía", "10\t \n", "Línea 1: código o descripción inválidos"},
      {"blancos al comienzo cuentan", "\n\n1\tX\n", "Línea 3: código o descripción inválidos"},
      {"código repetido", "10\tA\n10\tB\n", "Línea 2: código repetido 10"},
      {"superior ausente nombra al hijo", "10\tA\n101\tB\n1011\tC\n20\tD\n2011\tE\n", "Falta la cuenta superior de 2011"},
      {"superior después del hijo", "101\tCaja\n10\tEfectivo\n", "101=Caja;10=Efectivo;"},
      {"CR LF como LF", "10\tEfectivo\r\n101\tCaja\r\n", "10=Efectivo;101=Caja;"},
      {"última línea sin LF", "10\tEfectivo\n101\tCaja", "10=Efectivo;101=Caja;"},
      {"blancos Unicode recortados", "10\t\xC2\xA0" "Efectivo\xE3\x80\x80\n", "10=Efectivo;"},
      {"el error de línea gana al de superior", "101\tA\nxx\tB\n", "Línea 2: código o descripción inválidos"},
  };
  for (const auto& c : casos) EXPECT_EQ(leer(c.texto), c.esperado) << c.nombre;
}

}  // namespace
}  // namespace zulk::empresas
