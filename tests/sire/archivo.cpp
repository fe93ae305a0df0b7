// The SIRE file readers over small files built here: encodings, lines, the row rules of each
// register in their order, amounts, ranges, ZIP archives and the limits.
#include "sire/archivo.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "comun/base64.hpp"
#include "sire/entorno_sire.hpp"
#include "sire/filas.hpp"

namespace zulk::sire {
namespace {

using pruebas::zip_de;

using pruebas::compra;
using pruebas::venta;

constexpr const char* ruc = "20100070970";
constexpr const char* mes = "202403";

// The result of reading one TXT: the message of a refused file, or the observations.
struct Leido {
  std::optional<std::string> error;
  Propuesta p;
};
Leido leer(const std::string& txt, Libro libro = Libro::RCE, std::string_view ticket = "") {
  Leido l;
  if (auto r = leer_txt_propuesta(l.p, txt, ruc, mes, ticket, libro); !r) l.error = r.error();
  return l;
}

std::string observacion(const std::string& fila, Libro libro = Libro::RCE) {
  auto l = leer(fila, libro);
  if (l.error) return "error: " + *l.error;
  if (l.p.observaciones.empty()) return "";
  return l.p.observaciones[0];
}

TEST(ArchivoSire, CadaCodificacionSeLeeYNuncaFalla) {
  const std::string fila = compra({{13, "PEÑA"}});
  auto utf16 = [](const std::string& ascii_con_enie, bool little) {
    std::string r = little ? "\xFF\xFE" : "\xFE\xFF";
    for (unsigned char c : std::string(ascii_con_enie)) {
      if (c == 0xC3) continue;  // "Ñ" is written as U+00D1 below
      const char u = c == 0x91 ? '\xD1' : static_cast<char>(c);
      r += little ? std::string{u, '\0'} : std::string{'\0', u};
    }
    return r;
  };
  struct Caso {
    std::string nombre, bytes, razon;
  } casos[] = {
      {"UTF-8", fila, "PEÑA"},
      {"UTF-8 con BOM", "\xEF\xBB\xBF" + fila, "PEÑA"},
      {"UTF-16LE", utf16(fila, true), "PEÑA"},
      {"UTF-16BE", utf16(fila, false), "PEÑA"},
      {"Windows-1252", compra({{13, "PE\xD1" "A \x93SAC\x94"}}), "PEÑA “SAC”"},
      {"BOM y bytes inválidos", "\xEF\xBB\xBF" + compra({{13, "PE\xD1" "A"}}), "PE\uFFFDA"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto l = leer(c.bytes);
    ASSERT_FALSE(l.error) << *l.error;
    ASSERT_EQ(l.p.documentos.size(), 1u);
    EXPECT_EQ(l.p.documentos[0]["razonSocial"], c.razon);
  }
}

TEST(ArchivoSire, LasLineasSeCuentanTodasYLaCabeceraSeSalta) {
  std::string cabecera = "RUC";
  for (int i = 0; i < 30; ++i) cabecera += "|Campo";
  const std::string txt = cabecera + "\r\n" + compra() + "\r\n\r\n \t\n" + compra({{6, "091"}}) + "\r\n" + compra({{9, "124"}});
  auto l = leer(txt);
  ASSERT_FALSE(l.error) << *l.error;
  EXPECT_EQ(l.p.documentos.size(), 2u);
  EXPECT_EQ(l.p.observaciones, std::vector<std::string>{"Fila 5 · F001-123 · tipo, rango o documento aduanero que requiere revisión"});
  EXPECT_EQ(l.p.bytes_leidos, txt.size());
}

TEST(ArchivoSire, LasReglasDelArchivoEntero) {
  struct Caso {
    std::string txt;
    Libro libro;
    std::string ticket;
    std::string error;
  } casos[] = {
      {compra() + "\n" + compra({{0, "20999999999"}}), Libro::RCE, "", "La fila 2 no corresponde al RUC y período seleccionados"},
      {compra({{2, "202404"}}), Libro::RCE, "T1", "La fila 1 no corresponde al RUC y período seleccionados"},
      {compra({{3, ""}}), Libro::RCE, "", "La fila 1 no tiene CAR. Carga la propuesta original de SUNAT, no el archivo de reemplazo."},
      {venta(), Libro::RCE, "", "La fila 1 corresponde a otro registro. Revisa si seleccionaste compras o ventas."},
      {compra(), Libro::RVIE, "", "La fila 1 corresponde a otro registro. Revisa si seleccionaste compras o ventas."},
      {"20100070970|X|202403", Libro::RCE, "", "Formato inesperado. Se esperaba el TXT de SIRE separado por |"},
      {compra() + std::string("\0", 1), Libro::RCE, "", "Línea de SIRE no válida"},
      {compra({{13, std::string(16'400, 'A')}}), Libro::RCE, "", "Línea de SIRE no válida"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.txt.substr(0, 60));
    EXPECT_EQ(leer(c.txt, c.libro, c.ticket).error, c.error);
  }
  // Rows of SUNAT's own downloads skip the checks meant for files a user chose.
  auto descargada = leer(compra({{3, ""}}), Libro::RCE, "T1");
  ASSERT_FALSE(descargada.error);
  EXPECT_EQ(descargada.p.documentos[0]["car"], "");
  EXPECT_EQ(descargada.p.documentos[0]["ticket"], "T1");
  EXPECT_FALSE(leer(venta(), Libro::RCE, "T1").error);
}

TEST(ArchivoSire, LasReglasDeCompraEnSuOrden) {
  struct Caso {
    std::map<int, std::string> cambios;
    std::string observacion;
  } casos[] = {
      {{{6, "091"}}, "tipo, rango o documento aduanero que requiere revisión"},
      {{{6, "91"}}, "no domiciliado: revisar en el registro separado antes de continuar"},
      {{{6, "50"}, {7, "118"}, {8, "1981"}, {9, "7"}}, "revisa código de aduana, año y número de la declaración"},
      {{{6, "50"}, {7, "118"}, {8, "2025"}, {9, "7"}}, "revisa código de aduana, año y número de la declaración"},
      {{{6, "50"}, {7, "118"}, {8, "2024"}, {9, "000"}}, "revisa código de aduana, año y número de la declaración"},
      {{{11, "1"}}, "proveedor sin RUC de 11 dígitos o sin nombre"},
      {{{13, ""}}, "proveedor sin RUC de 11 dígitos o sin nombre"},
      {{{10, "130"}}, "tipo, rango o documento aduanero que requiere revisión"},
      {{{8, "2024"}}, "tipo, rango o documento aduanero que requiere revisión"},
      {{{7, "F-01"}}, "serie o número no admitido"},
      {{{4, "31/02/2024"}}, "fecha inválida"},
      {{{4, "2024/03/01"}}, "fecha inválida"},
      {{{4, "01/04/2024"}}, "emisión posterior al período"},
      {{{5, "32/03/2024"}}, "fecha inválida"},
      {{{6, "50"}, {7, "118"}, {8, "1982"}, {9, "7"}, {5, "2024-04-01"}}, "revisa la fecha de pago de aduana"},
      {{{16, "1,000"}}, "importe inválido"},
      {{{24, ""}}, "total o moneda no válidos"},
      {{{25, "pen"}}, "total o moneda no válidos"},
  };
  for (const auto& c : casos) {
    const std::string fila = compra(c.cambios);
    SCOPED_TRACE(fila);
    const std::string o = observacion(fila);
    EXPECT_TRUE(o.ends_with(" · " + c.observacion)) << o;
  }
  auto doc = [](const std::map<int, std::string>& cambios) { return leer(compra(cambios)).p.documentos.at(0); };
  EXPECT_EQ(doc({{6, "1"}})["tipoDocumento"], "01");
  const Json base = doc({{14, "100.00"}, {16, "50"}, {18, ""}, {15, "18"}, {17, "9.5"}, {24, "-0.5"}});
  EXPECT_EQ(base["base"], "150.00");
  EXPECT_EQ(base["igv"], "27.50");
  EXPECT_EQ(base["total"], "-0.50");
  EXPECT_EQ(base["camposRce"].size(), 28u);
  EXPECT_FALSE(base.contains("anioDam"));
  EXPECT_FALSE(base.contains("libro"));
  // A customs declaration of 1982 by a supplier with a foreign identity needs no RUC.
  const Json dam = doc({{6, "50"}, {7, "118"}, {8, "1982"}, {9, "0012"}, {11, "0"}, {12, "US12345"}, {5, "2024-03-20"}});
  EXPECT_EQ(dam["rucTercero"], "");
  EXPECT_EQ(dam["anioDam"], "1982");
  EXPECT_EQ(dam["tipoIdentidad"], "0");
  EXPECT_EQ(dam["identidad"], "US12345");
  EXPECT_EQ(dam["vencimiento"], "2024-03-20");
  EXPECT_EQ(doc({{4, "5/3/2024"}})["fechaDocumento"], "2024-03-05");
}

TEST(ArchivoSire, LasReglasDeVentaEnSuOrden) {
  struct Caso {
    std::map<int, std::string> cambios;
    std::string observacion;
  } casos[] = {
      {{{6, "1A"}}, "tipo, serie o número no admitido"},
      {{{8, ""}}, "tipo, serie o número no admitido"},
      {{{9, "250"}}, "rango de comprobantes, revisar por separado"},
      {{{10, "1"}, {11, "1234567"}}, "identificación del cliente inválida"},
      {{{11, "2055555555"}}, "identificación del cliente inválida"},
      {{{4, "2024-04-01"}}, "emisión posterior al período"},
      {{{5, "hoy"}}, "fecha inválida"},
      {{{26, "S/"}}, "total o moneda no válidos"},
      {{{14, "+1"}}, "importe inválido"},
  };
  for (const auto& c : casos) {
    const std::string fila = venta(c.cambios);
    SCOPED_TRACE(fila);
    const std::string o = observacion(fila, Libro::RVIE);
    EXPECT_TRUE(o.ends_with(" · " + c.observacion)) << o;
  }
  auto doc = [](const std::map<int, std::string>& cambios) {
    return leer(venta(cambios), Libro::RVIE).p.documentos.at(0);
  };
  const Json d = doc({{10, "1"}, {11, "12345678"}, {12, ""}, {9, "1"}});
  EXPECT_EQ(d["rucTercero"], "");
  EXPECT_EQ(d["identidad"], "12345678");
  EXPECT_EQ(d["razonSocial"], "Cliente sin nombre informado");
  EXPECT_EQ(d["exportacion"], "0.00");
  EXPECT_EQ(d["base"], "100.00");
  EXPECT_EQ(doc({})["rucTercero"], "20555555551");
  EXPECT_EQ(doc({{10, "A"}, {11, "X-1"}})["identidad"], "X-1");
}

TEST(ArchivoSire, ImportesYFechas) {
  struct Caso {
    std::string texto;
    std::string leido;
  } casos[] = {
      {"", "0.00"},       {"-0.5", "-0.50"},          {"007.10", "7.10"},       {"12.", "12.00"},
      {"1,000", "importe inválido"}, {"+1", "importe inválido"}, {" 1", "importe inválido"},
      {"1.005", "importe inválido"}, {"123456789012345", "importe inválido"}, {"12345678901234.99", "12345678901234.99"},
      {"-", "importe inválido"},     {".5", "importe inválido"},
  };
  for (const auto& c : casos) {
    auto v = leer_importe_sire(c.texto);
    EXPECT_EQ(v ? texto_importe(*v) : v.error(), c.leido) << c.texto;
  }
  EXPECT_EQ(texto_importe(-5), "-0.05");
  EXPECT_EQ(leer_fecha_sire("29/02/2024"), "2024-02-29");
  EXPECT_EQ(leer_fecha_sire("29/02/2023"), std::unexpected(std::string("fecha inválida")));
  EXPECT_EQ(leer_fecha_sire("2024-3-9"), "2024-03-09");
}

TEST(ArchivoSire, UnaFilaDeRangoSeGuardaEntera) {
  auto l = leer(venta({{8, "100"}, {9, "250"}}), Libro::RVIE);
  ASSERT_EQ(l.p.rangos.size(), 1u);
  EXPECT_EQ(l.p.rangos[0].size(), 29u);
  EXPECT_EQ(l.p.rangos[0][9], "250");
  EXPECT_EQ(l.p.observaciones, std::vector<std::string>{"Fila 1 · F001-100 · rango de comprobantes, revisar por separado"});
  // A final number of 0 or equal to the number is no range.
  for (const char* final : {"0", "100"}) EXPECT_TRUE(leer(venta({{8, "100"}, {9, final}}), Libro::RVIE).p.rangos.empty());
  EXPECT_EQ(leer(compra({{10, "130"}})).p.rangos.size(), 1u);
}

TEST(ArchivoSire, ArchivosZip) {
  auto leer_zip = [](const std::string& zip) -> std::string {
    Propuesta p;
    auto r = leer_zip_propuesta(p, zip, ruc, mes, "", Libro::RCE);
    return r ? std::to_string(p.documentos.size()) : r.error();
  };
  std::vector<std::pair<std::string, std::string>> muchas;
  for (int i = 0; i < 129; ++i) muchas.emplace_back("p" + std::to_string(i) + ".txt", compra());
  struct Caso {
    std::string nombre;
    std::string zip;
    std::string resultado;
  } casos[] = {
      {"TXT en mayúsculas y una carpeta", zip_de({{"sire/", ""}, {"sire/PROPUESTA.TXT", compra()}, {"b.txt", compra()}}), "2"},
      {"con un PDF", zip_de({{"a.txt", compra()}, {"a.pdf", "%PDF"}}), "Contenido inesperado en el ZIP de SIRE"},
      {"solo una carpeta", zip_de({{"sire/", ""}}), "No se encontró el TXT de la propuesta"},
      {"129 entradas", zip_de(muchas), "Demasiados archivos en el ZIP de SIRE"},
      {"no es un ZIP", "PK no zip", "SIRE no devolvió un ZIP válido"},
      {"bomba", zip_de({{"a.txt", std::string(64u << 20, ' ')}}), "La propuesta supera los 48 MB descomprimidos"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(leer_zip(c.zip), c.resultado);
  }
  muchas.pop_back();
  EXPECT_EQ(leer_zip(zip_de(muchas)), "128");
}

TEST(ArchivoSire, LosLimitesValenParaTodaLaPropuesta) {
  // 48 MiB of text over two archives pass; one byte more does not.
  const std::string mitad(24u << 20, ' ');
  Propuesta p;
  ASSERT_TRUE(leer_zip_propuesta(p, zip_de({{"a.txt", mitad}}), ruc, mes, "T", Libro::RCE));
  ASSERT_TRUE(leer_zip_propuesta(p, zip_de({{"b.txt", mitad}}), ruc, mes, "T", Libro::RCE));
  EXPECT_EQ(leer_zip_propuesta(p, zip_de({{"c.txt", " "}}), ruc, mes, "T", Libro::RCE),
            std::unexpected(std::string("La propuesta supera los 48 MB descomprimidos")));
  // 50,000 rows, counting documents and observations together; blank lines do not count.
  std::string filas;
  for (int i = 0; i < 49'999; ++i) filas += "20100070970|X|202403|C\n\n";
  filas += compra() + "\n";
  Propuesta q;
  ASSERT_TRUE(leer_txt_propuesta(q, filas, ruc, mes, "T", Libro::RCE));
  EXPECT_EQ(q.documentos.size() + q.observaciones.size(), 50'000u);
  EXPECT_EQ(leer_txt_propuesta(q, "20100070970|X|202403|C", ruc, mes, "T", Libro::RCE),
            std::unexpected(std::string("La propuesta supera las 50 000 filas")));
}

// More than a mebibyte is read in slices at once: rows keep their order and their numbers, and
// the first failing row and the row limit are those of the whole text.
TEST(ArchivoSire, UnTextoGrandeSeLeeComoEnUnaPasada) {
  std::string texto;
  for (int i = 1; i <= 9'000; ++i)
    texto += (i % 1'000 == 0 ? compra({{6, "91"}, {9, std::to_string(i)}}) : compra({{9, std::to_string(i)}})) +
             (i % 2 ? "\r\n" : "\n\n");
  ASSERT_GT(texto.size(), 1u << 20);
  const Leido bien = leer(texto);
  ASSERT_FALSE(bien.error) << *bien.error;
  ASSERT_EQ(bien.p.documentos.size(), 8'991u);
  std::size_t siguiente = 1;
  for (const auto& d : bien.p.documentos) {
    if (siguiente % 1'000 == 0) ++siguiente;
    EXPECT_EQ(d["referencia"], std::to_string(siguiente++));
  }
  ASSERT_EQ(bien.p.observaciones.size(), 9u);
  EXPECT_TRUE(bien.p.observaciones[6].starts_with("Fila 10499 · ")) << bien.p.observaciones[6];

  const std::string otra = compra({{0, "20999999999"}}) + "\n";
  const std::size_t linea = texto.find('\n', texto.size() * 7 / 8) + 1;
  const std::string con_dos = texto.substr(0, linea) + otra + texto.substr(linea) + otra;
  const auto numero = 1 + std::count(texto.begin(), texto.begin() + static_cast<std::ptrdiff_t>(linea), '\n');
  EXPECT_EQ(leer(con_dos).error, fmt::format("La fila {} no corresponde al RUC y período seleccionados", numero));

  std::string filas;
  for (int i = 0; i < 50'001; ++i) filas += "20100070970|X|202403|C\n";
  EXPECT_EQ(leer(filas, Libro::RCE, "T").error, "La propuesta supera las 50 000 filas");
  EXPECT_EQ(leer(filas + otra, Libro::RCE, "T").error, "La propuesta supera las 50 000 filas");
}

TEST(ArchivoSire, UnaPropuestaSubida) {
  const Periodo periodo{ruc, 2024, 3};
  auto subir = [&](const std::string& bytes, Libro libro = Libro::RCE) {
    auto r = leer_propuesta_subida(periodo, libro, comun::a_base64(bytes));
    return r ? comandos::escribir_texto(*r).substr(0, 40) : r.error();
  };
  std::string cabecera = "ruc";
  for (int i = 0; i < 30; ++i) cabecera += "|c";
  const std::string sin_documentos =
      "Sin comprobantes reconocidos. Comprueba el registro y usa el TXT o ZIP de la propuesta de SUNAT.";
  EXPECT_EQ(subir(cabecera), sin_documentos);
  EXPECT_EQ(subir(compra({{6, "91"}})), sin_documentos);
  EXPECT_EQ(subir(compra()).substr(0, 15), R"({"documentos":[)");
  EXPECT_EQ(subir(zip_de({{"a.txt", compra()}})).substr(0, 15), R"({"documentos":[)");
  // Observations alone do not count, a range does; and it is written with its "rangos".
  auto rango = leer_propuesta_subida(periodo, Libro::RVIE, comun::a_base64(venta({{8, "1"}, {9, "3"}})));
  ASSERT_TRUE(rango);
  EXPECT_TRUE(comandos::escribir_json(*rango).contains("rangos"));
  EXPECT_FALSE(comandos::escribir_json(*leer_propuesta_subida(periodo, Libro::RCE, comun::a_base64(compra())))
                   .contains("rangos"));
  EXPECT_EQ(leer_propuesta_subida(periodo, Libro::RCE, "QQ="), std::unexpected(std::string("Archivo ilegible")));
  EXPECT_EQ(leer_propuesta_subida(periodo, Libro::RCE, std::string(maximo_base64 + 4, 'A')),
            std::unexpected(std::string("La propuesta supera 24 MB")));
}

}  // namespace
}  // namespace zulk::sire
