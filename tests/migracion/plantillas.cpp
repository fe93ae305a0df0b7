// Entry templates of the Data folder: which are kept, why each other one is left out, the
// template objects as written and the set's summary.
#include "migracion/plantillas.hpp"

#include <unistd.h>

#include <openssl/sha.h>

#include <gtest/gtest.h>

#include "migracion/ayudas.hpp"
#include "migracion/escritor_json.hpp"

namespace zulk::migracion {
namespace {

namespace fs = std::filesystem;
using namespace pruebas;

// The accounts a template may use. Their names become the concept of each converted line, and
// 40112 and 9999 are left out so that templates can name an unknown account.
const std::map<std::string, std::string> cuentas = {
    {"1011", "Caja"}, {"40111", "IGV"}, {"4212", "Proveedores"}, {"6011", "Mercaderías"}, {"7011", "Ventas"}};
// Only purchases have a journal here; a VTA template finds none.
const std::map<std::string, std::string> diarios = {{"MCC", "MasterCont · Compras"}};

// A template that converts without objections, so each test spoils one thing at a time. Lines
// without a side are debits, the "H" line is the credit, and its L1+L2 refers to the two lines
// above it.
PlantillaPrueba compra(std::string codigo, std::string nombre = "Compra con IGV") {
  return {.codigo = std::move(codigo),
          .nombre = std::move(nombre),
          .tarea = "COM",
          .lineas = {{.cuenta = "6011", .formula = "B1"},
                     {.cuenta = "40111", .formula = "RDR(B1*<<IGV>>/100,2)"},
                     {.cuenta = "4212", .formula = "L1+L2", .dh = "H", .cc = "ADM", .cero = "T"}},
          .bases = {{.base = "Valor de compra", .importe = "100.00"}}};
}

struct Lectura {
  PlantillasMigracion set;
  std::string filas;  // the kept codes
};

// The tables are written first, then cambio may damage them, and only then are they read.
Lectura leer(const std::vector<PlantillaPrueba>& plantillas, const std::set<std::string>& existentes = {},
             const std::function<void(const fs::path&)>& cambio = {}) {
  CarpetaTemporal c;
  escribir_plantillas(c.ruta, plantillas, NombresArchivo::originales);
  if (cambio) cambio(c.ruta);
  Lectura l{leer_plantillas_mastercont(c.ruta, "20100070970", cuentas, diarios, existentes), ""};
  // Codes are joined in reading order, so one comparison checks both which templates were kept and
  // their order.
  for (const Json& p : l.set.filas) l.filas += p["codigo"].get<std::string>() + ";";
  return l;
}

TEST(Plantillas, UnaPlantillaCompletaComoObjeto) {
  const auto l = leer({compra("igv18")});
  // The reason for the omission is shown only if the assertion fails, so at(0) is not evaluated
  // when the template is kept.
  ASSERT_EQ(l.set.filas.size(), 1u) << l.set.omitidas.at(0);
  EXPECT_EQ(texto_json(l.set.filas[0]),
            R"j({"bases":[{"codigo":"B1","concepto":"Valor de compra","defecto":"100.00"},)j"
            R"j({"codigo":"B2","concepto":"Tasa de IGV (%) · confirmar al aplicar","defecto":""}],)j"
            R"j("codigo":"MC-IGV18","lineas":[)j"
            R"j({"area":"","centroCosto":"","concepto":"Mercaderías","cuenta":"6011","formula":"B1","importe":"","lado":"debe","omitirCero":false},)j"
            R"j({"area":"","centroCosto":"","concepto":"IGV","cuenta":"40111","formula":"REDONDEAR(B1*B2/100)","importe":"","lado":"debe","omitirCero":false},)j"
            R"j({"area":"","centroCosto":"ADM","concepto":"Proveedores","cuenta":"4212","formula":"(REDONDEAR(B1))+(REDONDEAR(REDONDEAR(B1*B2/100)))","importe":"","lado":"haber","omitirCero":true}],)j"
            R"j("nombre":"Compra con IGV","subdiario":"MCC"})j");
  const ResumenPlantillas r = resumir_plantillas(l.set);
  EXPECT_EQ(r.compatibles, (std::vector<std::string>{"MC-IGV18 · Compra con IGV"}));
  std::string texto;
  {
    // The writer and its output live in an inner block so that both are finished before texto is
    // read.
    SalidaTexto s(texto);
    EscritorJson j(s);
    escribir_plantillas(j, l.set);
  }
  EXPECT_EQ(texto.substr(0, 10), R"({"filas":[)");
  unsigned char d[SHA256_DIGEST_LENGTH];
  // The summary's fingerprint is the SHA-256 of the set exactly as written, so a change in key
  // order or spacing of the JSON would change it too.
  SHA256(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), d);
  char hex[65];
  // Each step writes two digits and a terminator that the next one overwrites; the last terminator
  // lands on index 64, hence the 65 characters.
  for (int i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
  EXPECT_EQ(r.huella, hex);
}

TEST(Plantillas, CadaOmisionConSuMotivo) {
  auto otra_empresa = compra("OTRA");
  // Another company's template is dropped without a reason in the list, as is the disabled one
  // below. Omissions are only reported for templates that would otherwise apply.
  otra_empresa.empresa = "20999999999";
  auto de_la_empresa = compra("PROPIA");
  de_la_empresa.empresa = "20100070970";
  auto desactivada = compra("APAGADA");
  desactivada.des = "T";
  auto sin_diario = compra("SINDIARIO");
  // A missing journal does not exclude the template; it is kept with a null subdiario.
  sin_diario.tarea = "VTA";
  auto con_opciones = compra("OPC");
  con_opciones.bases[0].options = "L";
  auto base_mala = compra("BASE");
  base_mala.bases[0].importe = "18";
  auto cuenta_ajena = compra("AJENA");
  cuenta_ajena.lineas[1].cuenta = "40112";
  auto lado_malo = compra("LADO");
  // "D" is not accepted as a side: debit is written as blank.
  lado_malo.lineas[0].dh = "D";
  auto caja = compra("CAJA");
  caja.lineas[0].caja = "T";
  auto todo_debe = compra("DEBE");
  todo_debe.lineas[2].dh = "";
  auto negada = compra("NEGADA");
  // The second line has no side, but its leading minus makes it a credit with the sign turned: -B1
  // becomes -(-B1) in haber.
  negada.lineas = {{.cuenta = "6011", .formula = "B1"}, {.cuenta = "4212", .formula = "-B1"}};
  auto desactivada_mala = compra("LINEA");
  // A disabled line still has its formula checked, and B1% leaves out the whole template.
  desactivada_mala.lineas.push_back({.cuenta = "1011", .formula = "B1%", .des = "T"});
  auto previa_desactivada = compra("PREVIA");
  // The disabled line names an account outside the chart and is not refused for it. It is not
  // output either, but its formula still serves L1, which becomes (B1*2).
  previa_desactivada.lineas = {{.cuenta = "9999", .formula = "B1*2", .des = "T"},
                               {.cuenta = "6011", .formula = "L1"},
                               {.cuenta = "4212", .formula = "L1", .dh = "H"}};
  auto igv_con_blancos = compra("BLANCOS");
  // The blanks inside the marker matter: written this way, the template is refused for lacking
  // base B2.
  igv_con_blancos.lineas[1].formula = "B1*<< IGV >>/100";
  // The long values test both sides of each limit. A code of 21 letters makes 24 with the MC-
  // prefix and passes, while 22 fails; a name of 100 passes and 101 fails. Existing codes are
  // compared with the prefix, so EXISTE collides with MC-EXISTE.
  const auto l = leer({otra_empresa, de_la_empresa, desactivada, sin_diario, con_opciones, base_mala, cuenta_ajena,
                       lado_malo, caja, todo_debe, negada, desactivada_mala, previa_desactivada, igv_con_blancos,
                       compra(std::string(21, 'A')), compra(std::string(22, 'B')), compra("CIEN", std::string(100, 'n')),
                       compra("LARGO", std::string(101, 'n')), compra(""), compra("VACIA", ""), compra("EXISTE")},
                      {"MC-EXISTE"});
  EXPECT_EQ(l.filas, "MC-PROPIA;MC-SINDIARIO;MC-NEGADA;MC-PREVIA;MC-" + std::string(21, 'A') + ";MC-CIEN;");
  EXPECT_EQ(l.set.omitidas, (std::vector<std::string>{
                                "OPC · Base con opciones no compatibles",
                                "BASE · Base no compatible",
                                "AJENA · Cuenta no disponible · 40112",
                                "LADO · Movimiento no compatible",
                                "CAJA · Movimiento no compatible",
                                "DEBE · Faltan partidas de debe o haber",
                                "LINEA · Fórmula no compatible · B1%",
                                "BLANCOS · Falta la base B2",
                                std::string(22, 'B') + " · Código o nombre incompatible",
                                "LARGO · Código o nombre incompatible",
                                " · Código o nombre incompatible",
                                "VACIA · Código o nombre incompatible",
                                "EXISTE · El código ya existe",
                            }));
  EXPECT_TRUE(l.set.filas[1]["subdiario"].is_null());
  EXPECT_EQ(l.set.filas[2]["lineas"][1]["lado"], "haber");
  EXPECT_EQ(l.set.filas[2]["lineas"][1]["formula"], "-(-B1)");
  EXPECT_EQ(l.set.filas[3]["lineas"][0]["formula"], "(B1*2)");
}

// The first header read takes the code. The second is left out for the repeated code and not for
// its unknown account, so the repeat is checked before converting.
TEST(Plantillas, ElCodigoSeComparaEnMayusculas) {
  auto primera = compra("abc");
  auto segunda = compra("ABC");
  segunda.lineas[0].cuenta = "9999";  // would be refused if it were converted
  const auto l = leer({primera, segunda});
  EXPECT_EQ(l.filas, "MC-ABC;");
  EXPECT_EQ(l.set.omitidas, (std::vector<std::string>{"ABC · El código ya existe"}));
  // Lines filed under "abc" belong to that header only.
  EXPECT_EQ(l.set.filas[0]["lineas"].size(), 3u);
}

// The three tables are needed together: losing one yields a single text for the set, not one per
// template.
TEST(Plantillas, TablasIlegiblesDejanUnSoloTexto) {
  const std::vector<std::string> ilegible = {
      "No se pudieron leer CAUTO1, CAUTO2 y CAUTO3 en Data. Revisa la copia y la versión."};
  const auto sin = [](const char* archivo) { return [=](const fs::path& d) { fs::remove(d / archivo); }; };
  EXPECT_EQ(leer({compra("A")}, {}, sin("CAUTO3.DBF")).set.omitidas, ilegible);
  EXPECT_EQ(leer({compra("A")}, {}, sin("CAUTO1.DBF")).set.omitidas, ilegible);
  // The link points to a readable table, yet it is refused: a symbolic link is not accepted in
  // place of the file.
  EXPECT_EQ(leer({compra("A")}, {}, [](const fs::path& d) {
              fs::rename(d / "CAUTO2.DBF", d / "real.dbf");
              fs::create_symlink(d / "real.dbf", d / "CAUTO2.DBF");
            }).set.omitidas,
            ilegible);
  // truncate also lengthens a file, filling the tail with zeros, so the size limit can be reached
  // without writing real records.
  const auto de_tamano = [](std::uint64_t n) {
    return [=](const fs::path& d) { ASSERT_EQ(::truncate((d / "CAUTO2.DBF").c_str(), static_cast<off_t>(n)), 0); };
  };
  // The limit itself is still accepted and the added tail does not disturb the reading; one byte
  // more makes the set unreadable.
  EXPECT_EQ(leer({compra("A")}, {}, de_tamano(tamano_maximo_cauto)).filas, "MC-A;");
  EXPECT_EQ(leer({compra("A")}, {}, de_tamano(tamano_maximo_cauto + 1)).set.omitidas, ilegible);
}

}  // namespace
}  // namespace zulk::migracion
