// The DBF reader: every refusal of a table's header, descriptors, expected columns and record
// marks, the size limits on sparse files, and how a field's bytes become text.
#include "migracion/dbf.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "comun/carpeta_temporal.hpp"
#include "comun/tabla_dbf.hpp"
#include "migracion/exigir.hpp"

namespace zulk::migracion {
namespace {

using pruebas::CampoDbf;
using pruebas::TablaDbfPrueba;

TablaDbfPrueba pequena() {
  TablaDbfPrueba t({{"CODIGO", 'C', 6}, {"TIPO", 'N', 2}});
  t.fila({"1011", "1"});
  t.fila({"1212", "3"}, true);
  return t;
}

// The refusal's reason and the sentence the user reads, or "ok".
std::string resultado(const Intento<TablaDbf>& t) {
  if (t) return "ok";
  return t.error().texto + " | " + mensaje_de_migracion(t.error());
}

std::string leer(std::string bytes, std::string_view campos_esperados = "CODIGO:C ?TIPO:N") {
  return resultado(interpretar_dbf(std::move(bytes), "CPLAN.DBF", campos_esperados));
}

constexpr const char* estructura = " | Estructura incompatible o incompleta en CPLAN.DBF.";

TEST(Dbf, RechazaLaTablaEnteraConSuMotivo) {
  struct Caso {
    const char* nombre;
    std::string bytes;
    std::string motivo;
    std::string campos_esperados = "CODIGO:C ?TIPO:N";
  };
  const auto con = [](auto cambio) {
    TablaDbfPrueba t = pequena();
    cambio(t);
    return t.bytes();
  };
  std::string treinta_y_tres(33, '\0');
  treinta_y_tres[0] = 0x30, treinta_y_tres[29] = 0x03, treinta_y_tres[8] = 33, treinta_y_tres[10] = 2,
  treinta_y_tres[32] = 0x0D;
  std::string largo_no_cabe = pequena().bytes();
  largo_no_cabe[8] = static_cast<char>(0xFF), largo_no_cabe[9] = static_cast<char>(0xFF);
  const Caso casos[] = {
      {"33 bytes sin descriptores", treinta_y_tres, "Ancho de registro incorrecto"},
      {"menos de 33 bytes", std::string(32, '\x30'), "Versión o codificación incorrecta"},
      {"versión dBASE III", con([](auto& t) { t.version = 0x03; }), "Versión o codificación incorrecta"},
      {"sin marca de página", con([](auto& t) { t.marca_pagina = 0x00; }), "Versión o codificación incorrecta"},
      {"500 000 registros", con([](auto& t) { t.cantidad = 500'000; }), "Tabla truncada"},
      {"más registros que bytes", con([](auto& t) { t.cantidad = 3; }), "Tabla truncada"},
      {"cabecera corta", con([](auto& t) { t.cabecera = 32; }), "Tabla truncada"},
      {"cabecera mayor que el archivo", largo_no_cabe, "Tabla truncada"},
      {"registro de un byte", con([](auto& t) { t.ancho = 1; }), "Tabla truncada"},
      {"ancho distinto de los campos", con([](auto& t) { t.ancho = 8; }), "Ancho de registro incorrecto"},
      {"sin 0x0D", con([](auto& t) { t.sin_terminador = true, t.cabecera = 32 + 64; }), "Ancho de registro incorrecto"},
      {"descriptor cortado", con([](auto& t) { t.sin_terminador = true, t.cabecera = 32 + 48; }), "Descriptor truncado"},
      {"C y C repetidos", con([](auto& t) { t.campos.push_back({"CODIGO", 'C', 2}); }), "Campo duplicado"},
      {"largo cero", con([](auto& t) { t.campos[1].largo = 0; }), "Campo duplicado"},
      {"nombre que no es UTF-8", con([](auto& t) { t.campos[1].nombre = "T\xD1PO"; }),
       "invalid utf-8 sequence in a field name"},
      {"token sin tipo", pequena().bytes(), "Falta tipo", "CODIGO:C TIPO"},
      {"columna que falta", pequena().bytes(), "Falta columna", "CODIGO:C NOMBRE:C"},
      {"TIPO:N exigido contra una columna C", con([](auto& t) { t.campos[1].tipo = 'C'; }), "Falta columna",
       "CODIGO:C TIPO:N"},
      {"marca de registro desconocida", con([](auto& t) { t.filas[1].marca = '#'; }), "Marca DBF desconocida"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(leer(c.bytes, c.campos_esperados), c.motivo + estructura);
  }
}

TEST(Dbf, AceptaLoQueLaTablaPermite) {
  // C and N columns of one name are two columns; the expected column picks the type it names.
  TablaDbfPrueba dos = pequena();
  dos.campos.push_back({"CODIGO", 'N', 3});
  for (auto& f : dos.filas) f.valores.push_back("7");
  auto t = interpretar_dbf(dos.bytes(), "CPLAN.DBF", "CODIGO:N");
  ASSERT_TRUE(t) << resultado(t);
  EXPECT_EQ(campo_dbf(t->registro(0), "CODIGO"), "7");

  // An optional column of another type is read as empty; "??" counts as one mark.
  TablaDbfPrueba c = pequena();
  c.campos[1].tipo = 'C';
  t = interpretar_dbf(c.bytes(), "CPLAN.DBF", " CODIGO:C\t??TIPO:N ");
  ASSERT_TRUE(t) << resultado(t);
  EXPECT_EQ(campo_dbf(t->registro(0), "TIPO"), "");
  EXPECT_EQ(t->cantidad(), 2u);
  EXPECT_TRUE(t->registro(0).vivo());
  EXPECT_FALSE(t->registro(1).vivo());

  // Bytes after the records and between the terminator and the header's end are ignored.
  TablaDbfPrueba sin_fin = pequena();
  sin_fin.sin_fin = true;
  EXPECT_EQ(leer(sin_fin.bytes()), "ok");
  EXPECT_EQ(leer(pequena().bytes() + std::string(40, 'x')), "ok");
}

TEST(Dbf, LosCamposSeDecodificanRecortanYConservanLosNul) {
  TablaDbfPrueba t({{"TEXTO", 'C', 12}});
  const std::pair<std::string, std::string> casos[] = {
      {std::string("ABC\0\0", 5), "ABC  "},
      {"  ABC  ", "ABC"},
      {"\xD1" "and\xFA", "Ñandú"},
      {"\x80 100", "€ 100"},
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // C1 controls, not U+FFFD
      {"\xA0" "x\xA0", "x"},                                                   // no-break space is white space
      {"", ""},
  };
  for (const auto& [bytes, texto] : casos) t.fila({bytes});
  auto tabla = interpretar_dbf(t.bytes(), "T.DBF", "TEXTO:C ?OTRO:C");
  ASSERT_TRUE(tabla) << resultado(tabla);
  for (std::size_t i = 0; i < std::size(casos); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(campo_dbf(tabla->registro(i), "TEXTO"), casos[i].second);
    EXPECT_EQ(campo_dbf(tabla->registro(i), "OTRO"), "");
  }
}

// A file of the given size whose first bytes are a valid table and the rest a hole.
void disperso(const std::filesystem::path& ruta, std::uint64_t tamano) {
  pruebas::TablaDbfPrueba t = pequena();
  t.escribir(ruta);
  ASSERT_EQ(::truncate(ruta.c_str(), static_cast<off_t>(tamano)), 0);
}

TEST(Dbf, ElLimiteDe128MiBSeMideSinLeerDeMas) {
  pruebas::CarpetaTemporal c;
  disperso(c.ruta / "CPLAN.DBF", tamano_maximo_dbf);
  EXPECT_EQ(resultado(leer_dbf(c.ruta, "CPLAN.DBF", "CODIGO:C")), "ok");
  disperso(c.ruta / "CPLAN.DBF", tamano_maximo_dbf + 1);
  EXPECT_EQ(resultado(leer_dbf(c.ruta, "CPLAN.DBF", "CODIGO:C")),
            std::string("Versión o codificación incorrecta") + estructura);
  disperso(c.ruta / "CPLAN.DBF", tamano_maximo_dbf + 4096);
  EXPECT_EQ(resultado(leer_dbf(c.ruta, "CPLAN.DBF", "CODIGO:C")),
            std::string("Versión o codificación incorrecta") + estructura);
}

TEST(Dbf, LosArchivosQueNoSeAbrenSonErroresDeArchivo) {
  pruebas::CarpetaTemporal c;
  const std::string lectura = "No se pudo leer la copia. Revisa los permisos y los archivos DBF.";
  auto t = leer_dbf(c.ruta, "CPLAN.DBF", "CODIGO:C");
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().contextos.back(), "No se pudo abrir CPLAN.DBF.");
  EXPECT_EQ(mensaje_de_migracion(t.error()), lectura);
  std::filesystem::create_directory(c.ruta / "CPLAN.DBF");
  EXPECT_EQ(mensaje_de_migracion(leer_dbf(c.ruta, "CPLAN.DBF", "CODIGO:C").error()), lectura);
  std::filesystem::remove(c.ruta / "CPLAN.DBF");
  ASSERT_EQ(::mkfifo((c.ruta / "CPLAN.DBF").c_str(), 0600), 0);  // never waited on
  EXPECT_EQ(mensaje_de_migracion(leer_dbf(c.ruta, "CPLAN.DBF", "CODIGO:C").error()), lectura);
}

TEST(Dbf, UnEnlaceSeSigueSoloSiSePermite) {
  pruebas::CarpetaTemporal c;
  pequena().escribir(c.ruta / "real.dbf");
  std::filesystem::create_symlink(c.ruta / "real.dbf", c.ruta / "CPLAN.DBF");
  EXPECT_EQ(resultado(leer_dbf(c.ruta, "CPLAN.DBF", "CODIGO:C")), "ok");
  const auto t = leer_dbf(c.ruta, "CPLAN.DBF", "CODIGO:C", Enlaces::rechazar);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().clase, ErrorMigracion::Clase::archivo);
}

TEST(Dbf, ElNombreSeBuscaSinDistinguirMayusculas) {
  pruebas::CarpetaTemporal c;
  pequena().escribir(c.ruta / "cplan.dbf");
  EXPECT_EQ(resultado(leer_dbf(c.ruta, "CPLAN.DBF", "CODIGO:C")), "ok");
  // An exact name wins over another spelling.
  TablaDbfPrueba otra = pequena();
  otra.filas.clear();
  otra.escribir(c.ruta / "CPLAN.DBF");
  EXPECT_EQ(leer_dbf(c.ruta, "CPLAN.DBF", "CODIGO:C")->cantidad(), 0u);
  // Two spellings and no exact one: unreadable.
  std::filesystem::rename(c.ruta / "CPLAN.DBF", c.ruta / "Cplan.DBF");
  auto t = leer_dbf(c.ruta, "CPLAN.DBF", "CODIGO:C");
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().clase, ErrorMigracion::Clase::archivo);
}

TEST(Dbf, LosAyudantesDeValoresFaltantes) {
  EXPECT_EQ(exigir_valor(std::optional<int>(4), "Falta").value(), 4);
  EXPECT_EQ(exigir_valor(std::optional<int>(), "Referencia CDR inválida").error(), "Referencia CDR inválida");
  const std::string hallado = "F001-1";
  EXPECT_EQ(&exigir_referencia(&hallado, "No se encontró").value().get(), &hallado);
  EXPECT_EQ(exigir_referencia(static_cast<const std::string*>(nullptr), "No se encontró").error(), "No se encontró");
  namespace ch = std::chrono;
  EXPECT_EQ(fecha_en_rango(ch::year(2024) / 2 / 29).value(), ch::year(2024) / 2 / 29);
  EXPECT_EQ(fecha_en_rango(std::nullopt).error(), "Fecha fuera de rango");
}

}  // namespace
}  // namespace zulk::migracion
