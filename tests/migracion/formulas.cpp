// Template formulas rewritten in the program's language: the worked examples, the refusals,
// the length limits, and a condition with ".OR." kept whole.
#include "migracion/formulas.hpp"

#include <gtest/gtest.h>

#include "migracion/texto.hpp"

namespace zulk::migracion {
namespace {

std::string traducida(std::string_view fuente, std::uint64_t bases = 2, std::vector<std::string> valores = {}) {
  const auto r = traducir_formula(preparar_formula(fuente, "B" + std::to_string(bases)), bases, valores);
  return r ? *r : "rechazo: " + r.error();
}

TEST(Formulas, EjemplosTraducidos) {
  const std::pair<const char*, std::string> casos[] = {
      {"b1 * 18 / 100", "B1*18/100"},
      {"PRC(B1,18)", "(B1)*(18)/100"},
      {"RTS(B1,118,18)", "(B1)*(18)/(118)"},
      {"RDR(B1*0.18,2)", "REDONDEAR(B1*0.18)"},
      {"RDR(B1,0)", "REDONDEAR(B1;0)"},
      {"RDR(B1,-12)", "REDONDEAR(B1;-12)"},
      {"RDR(B1,12)", "REDONDEAR(B1;12)"},
      {"RDR(B1,+2)", "REDONDEAR(B1)"},
      {"RDR(B1,+02)", "REDONDEAR(B1)"},
      {"SI(B2=0,B1,B2)", "SI(B2=0;B1;B2)"},
      {"si(b1=0,1,2)", "SI(B1=0;1;2)"},
      {"SI(B1+B2=0,1,2)", "SI(B1+B2=0;1;2)"},
      // Both halves of the condition: a negative base takes the true branch, as in the source.
      {"SI(B1>100.OR.B1<0,B1,0)", "SI(B1>100;B1;SI(B1<0;B1;0))"},
      {"SI(B01>B2.OR.B01<0,1,RDR(B2,2))", "SI(B1>B2;1;SI(B1<0;1;REDONDEAR(B2)))"},
      {"-B2", "-B2"},
      {"PRC(SI(B1=0,0,B1),18)", "(SI(B1=0;0;B1))*(18)/100"},
      {"B 1 +\xC2\xA0" "2\xE3\x80\x80*3", "B1+2*3"},
      {"R D R (B1,2)", "REDONDEAR(B1)"},
      {"2*-3", "2*-3"},
      {"B01", "B1"},
      {".5+007", ".5+007"},
      {"((B1))", "((B1))"},
  };
  for (const auto& [fuente, esperado] : casos) EXPECT_EQ(traducida(fuente), esperado) << fuente;
  EXPECT_EQ(traducida("B1*<<igv>>/100", 2), "B1*B2/100");
  EXPECT_EQ(traducida("L1+L2", 2, {"REDONDEAR(B1)", "-REDONDEAR(-(-B2))"}), "(REDONDEAR(B1))+(-REDONDEAR(-(-B2)))");
}

TEST(Formulas, Rechazos) {
  const std::pair<std::string, std::string> casos[] = {
      {"", "Fórmula vacía o incompatible"},
      {"B1*\xC2\xB5", "Fórmula vacía o incompatible"},  // µ upper-cases to Greek capital mu
      {"PRC(,18)", "Fórmula vacía o incompatible"},
      {"B1%", "Fórmula no compatible · B1%"},
      {"B3", "Falta la base B3"},
      {"B1*PRC(B2,5)", "Fórmula no compatible · B1*PRC(B2,5)"},
      {"(RDR(B1,2))", "Fórmula no compatible · (RDR(B1,2))"},
      {"PRC(B1)", "Argumentos incompatibles"},
      {"PRC(B1,(18)", "Argumentos incompatibles"},
      {"PRC(B1,18", "Función incompatible"},
      {"RDR(B1,2)*2", "Función incompatible"},
      {"RDR(", "Función incompatible"},
      {"RDR(B1,2))+(1)", "Paréntesis inválidos"},
      {"RDR(B1,3.5)", "Precisión de redondeo incompatible"},
      {"RDR(B1,13)", "Precisión de redondeo incompatible"},
      {"RDR(B1,X)", "Precisión de redondeo incompatible"},
      {"SI(B1>0,B1,0)", "Condición incompatible"},
      {"SI(B1>5.OR.B2<0,1,0)", "Condición incompatible"},
      {"SI(B1.OR.B1<0,1,0)", "Condición incompatible"},
      {"SI(B1>=0,B1,0)", "Fórmula no compatible · B1>"},
      {"SI(B1<>0,B1,0)", "Condición incompatible"},
      {"SI(B1<=0,B1,0)", "Fórmula no compatible · B1<"},
      {"(B1", "Fórmula incompleta"},
      {"B1+", "Fórmula incompleta"},
      {"5.", "Constante inválida"},
      {"1.2.3", "Constante inválida"},
      {".", "Constante inválida"},
      {"B0", "Referencia inválida"},
      {"L0", "Referencia inválida"},
      {"B", "Referencia inválida"},
      {"B" + std::string(21, '1'), "Referencia inválida"},
      {"L1", "Referencia a una línea no disponible"},
      {"1B1", "Fórmula no compatible · 1B1"},
      {")", "Fórmula no compatible · )"},
  };
  for (const auto& [fuente, esperado] : casos) EXPECT_EQ(traducida(fuente), "rechazo: " + esperado) << fuente;
}

TEST(Formulas, LimitesDeLargo) {
  // "1+1+...": an odd number of bytes; 255 and 257 around the limit.
  const auto suma = [](std::size_t largo) {
    std::string f = "1";
    while (f.size() < largo) f += "+1";
    return f;
  };
  EXPECT_EQ(traducida(suma(255) + "0"), suma(255) + "0");
  EXPECT_EQ(traducida(suma(257)), "rechazo: Fórmula demasiado extensa");
  // Negation adds three bytes: a 255-byte formula that begins with "-" no longer fits.
  const std::string negativa = "-" + suma(253) + "1";
  ASSERT_EQ(negativa.size(), 255u);
  EXPECT_EQ(orientar_partida(negativa, "").error(), "Fórmula demasiado extensa");
  // An argument too long on its own is refused even where the whole would be too.
  EXPECT_EQ(traducida("PRC(" + suma(257) + ",1)"), "rechazo: Fórmula demasiado extensa");
  // Keeping both halves of a condition repeats its true value: it must still fit.
  const std::string valor = suma(121);
  EXPECT_EQ(traducida("SI(B1>0.OR.B1<0," + valor + ",0)"), "rechazo: Fórmula demasiado extensa");
  EXPECT_NE(traducida("SI(B1>0.OR.B1<0," + suma(111) + ",0)").substr(0, 7), "rechazo");
}

TEST(Formulas, OrientacionDeLaPartida) {
  const struct {
    std::string formula, dh;
    std::string esperado;
  } casos[] = {
      {"B1*18/100", "", "B1*18/100 debe REDONDEAR(B1*18/100)"},
      {"B1", "H", "B1 haber REDONDEAR(B1)"},
      {"-B2", "", "-(-B2) haber -REDONDEAR(-(-B2))"},
      {"-B2", "H", "-(-B2) debe -REDONDEAR(-(-B2))"},
      {"(-REDONDEAR(-(-B2)))", "", "-((-REDONDEAR(-(-B2)))) haber -REDONDEAR(-((-REDONDEAR(-(-B2)))))"},
  };
  for (const auto& c : casos) {
    const auto p = orientar_partida(c.formula, c.dh);
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->formula + " " + p->lado + " " + p->valor, c.esperado);
  }
}

TEST(Formulas, Preparacion) {
  EXPECT_EQ(preparar_formula("b1 * << igv >> / 100", "B3"), "B1*B3/100");  // blanks go first
  EXPECT_EQ(preparar_formula("\tB1\n*<<IGV>>\r", "B2"), "B1*B2");
  EXPECT_EQ(mayusculas("straße µ ÿ š œ ž ƒ ñ á ÷"), "STRASSE Μ Ÿ Š Œ Ž Ƒ Ñ Á ÷");
  EXPECT_EQ(argumentos_funcion("SI(A,(B,C),D)", "SI(", 3).value(), (std::vector<std::string_view>{"A", "(B,C)", "D"}));
}

}  // namespace
}  // namespace zulk::migracion
