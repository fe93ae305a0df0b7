// The copy's folders: checking each chosen folder for its role and listing the companies
// and years of a copy.
#include "migracion/carpetas.hpp"

#include <gtest/gtest.h>

#include "comun/carpeta_temporal.hpp"
#include "comun/copia_mastercont.hpp"

namespace zulk::migracion {
namespace {

namespace fs = std::filesystem;
using namespace pruebas;

EmpresaPrueba uno() { return {.ruc = "20100070970", .nombre = "Uno", .ejercicios = {{.anio = 2024}}}; }

std::string texto(const Intento<void>& r) { return r ? "ok" : mensaje_de_migracion(r.error()); }

std::string listado(const Intento<std::vector<EmpresaOrigen>>& r) {
  if (!r) return mensaje_de_migracion(r.error());
  std::string t;
  for (const auto& e : r.value()) {
    t += e.ruc + "[" + e.nombre + "]";
    for (const auto a : e.ejercicios) t += " " + std::to_string(a);
    t += ";";
  }
  return t;
}

TEST(Carpetas, CadaCarpetaSeCompruebaPorSuPapel) {
  CarpetaTemporal c;
  const auto copia = escribir_copia(c.ruta, {{{.ruc = "20100070970", .nombre = "Uno"}}});
  fs::create_directories(c.ruta / "Work~" / "20100070970" / "2024");
  fs::create_directories(c.ruta / "vacia" / "2019");
  fs::create_directories(c.ruta / "vacia" / "ABC");
  fs::create_directories(c.ruta / "libros" / "cBooks.DBF");
  const struct {
    std::string clave;
    fs::path carpeta;
    std::string resultado;
  } casos[] = {
      {"Data", copia.data, "ok"},
      {"Data", copia.data.string() + "/", "ok"},
      {"Data", "Data", "Elige una carpeta disponible en este equipo."},
      {"Data", c.ruta / "no-existe", "Elige una carpeta disponible en este equipo."},
      {"Data", copia.data / "cBooks.DBF", "Elige una carpeta disponible en este equipo."},
      {"Data", copia.work, "Elige la carpeta Data que contiene cBooks.DBF."},
      {"Data", c.ruta / "libros", "Elige la carpeta Data que contiene cBooks.DBF."},
      {"Work~", copia.work, "ok"},
      {"Work~", c.ruta / "vacia", "Elige la carpeta Work~ que contiene las carpetas de los RUC."},
      {"data", copia.data, "Carpeta de origen desconocida."},
      {"Plan", copia.data, "Carpeta de origen desconocida."},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.clave + " " + caso.carpeta.string());
    EXPECT_EQ(texto(comprobar_carpeta(caso.clave, caso.carpeta)), caso.resultado);
  }
}

TEST(Carpetas, LaCopiaEnMayusculasSeReconoce) {
  CarpetaTemporal c;
  CopiaPrueba p{{{.ruc = "20100070970", .nombre = "Uno", .ejercicios = {{.anio = 2024}}}}};
  p.nombres = NombresArchivo::mayusculas;
  const auto copia = escribir_copia(c.ruta, p);
  ASSERT_TRUE(fs::exists(copia.data / "CBOOKS.DBF"));
  EXPECT_EQ(texto(comprobar_carpeta("Data", copia.data)), "ok");
  EXPECT_EQ(listado(explorar_mastercont({{"Data", copia.data}, {"Work~", copia.work}})), "20100070970[Uno] 2024;");
}

TEST(Carpetas, ListaEmpresasYEjerciciosDeLaCopia) {
  CarpetaTemporal c;
  CopiaPrueba p{{{.ruc = "20600000002", .nombre = "Dos", .ejercicios = {{.anio = 2023}, {.anio = 2024}}},
                 {.ruc = "20100070970", .nombre = "Uno", .ejercicios = {{.anio = 2019}}},
                 {.ruc = "20300000003", .ejercicios = {{.anio = 2022}}, .en_catalogo = false}}};
  const auto copia = escribir_copia(c.ruta, p);
  for (const char* otra : {"1899", "20a9", "99", "02019"}) fs::create_directories(copia.work / "20100070970" / otra);
  fs::create_directories(copia.work / "20400000004");  // no year: left out
  fs::create_directories(copia.work / "2019");          // not a RUC
  fs::create_directories(c.ruta / "enlazada" / "2020");
  fs::create_directory_symlink(c.ruta / "enlazada", copia.work / "20500000005");  // a link: skipped
  const std::map<std::string, std::string> carpetas = {{"Data", copia.data}, {"Work~", copia.work}};
  EXPECT_EQ(listado(explorar_mastercont(carpetas)), "20100070970[Uno] 2019;20300000003[] 2022;20600000002[Dos] 2023 2024;");
}

TEST(Carpetas, ElListadoRechazaCopiasQueNoCoinciden) {
  CarpetaTemporal c;
  const auto una = [&](const std::string& nombre, CopiaPrueba p) {
    const auto copia = escribir_copia(c.ruta / nombre, p);
    return std::map<std::string, std::string>{{"Data", copia.data}, {"Work~", copia.work}};
  };
  auto repetidos = una("repetidos", {{uno()}});
  {
    auto libros = tabla(disenos::cbooks);
    libros.fila({"20100070970", "Uno"});
    libros.fila({"20100070970", "Otra"}, true);  // deleted: no repeat
    libros.fila({"123", "Corto"});
    libros.escribir(fs::path(repetidos["Data"]) / "cBooks.DBF");
  }
  EXPECT_EQ(listado(explorar_mastercont(repetidos)), "20100070970[Uno] 2024;");
  {
    auto libros = tabla(disenos::cbooks);
    libros.fila({"20100070970", "Uno"});
    libros.fila({"20100070970", "Otra"});
    libros.escribir(fs::path(repetidos["Data"]) / "cBooks.DBF");
  }
  EXPECT_EQ(listado(explorar_mastercont(repetidos)), "Hay RUC repetidos en cBooks.");

  auto sin_anios = una("sin-anios", {{{.ruc = "20100070970", .nombre = "Uno"}}});
  fs::create_directories(fs::path(sin_anios["Work~"]) / "20100070970");
  EXPECT_EQ(listado(explorar_mastercont(sin_anios)), "No hay empresas con ejercicios en Work~.");

  auto ajena = una("ajena", {{{.ruc = "20100070970", .ejercicios = {{.anio = 2024}}, .en_catalogo = false}}});
  EXPECT_EQ(listado(explorar_mastercont(ajena)),
            "Ningún RUC de Work~ coincide con el catálogo de Data. Revisa que las dos carpetas sean de la misma copia.");

  auto buena = una("buena", {{uno()}});
  const struct {
    std::map<std::string, std::string> carpetas;
    std::string resultado;
  } casos[] = {
      {{{"Work~", buena["Work~"]}}, "Selecciona la carpeta Data."},
      {{{"Data", buena["Data"]}}, "Selecciona la carpeta Work~."},
      {{{"Data", buena["Work~"]}, {"Work~", buena["Work~"]}}, "Elige la carpeta Data que contiene cBooks.DBF."},
      {{{"Data", buena["Data"]}, {"Work~", buena["Data"] + "/"}}, "Elige la carpeta Work~ que contiene las carpetas de los RUC."},
  };
  for (const auto& caso : casos) EXPECT_EQ(listado(explorar_mastercont(caso.carpetas)), caso.resultado);

  // One folder that is both: cBooks beside the RUC folders, named with and without a slash.
  auto ambas = una("ambas", {{uno()}});
  fs::copy_file(fs::path(ambas["Data"]) / "cBooks.DBF", fs::path(ambas["Work~"]) / "cBooks.DBF");
  EXPECT_EQ(listado(explorar_mastercont({{"Data", ambas["Work~"]}, {"Work~", ambas["Work~"] + "/"}})),
            "Selecciona carpetas distintas para Data y Work~.");
}

TEST(Carpetas, NombresDeSubcarpetas) {
  EXPECT_EQ(ejercicios_de_carpetas({"2019", "1899", "20a9", "99", "1900", "9999"}), (std::vector<std::int32_t>{2019, 1900, 9999}));
  const std::vector<std::string> nombres = {"2019", "2010007097", "20100070970", "20600000002"};
  EXPECT_EQ(*primer_ruc_valido(nombres.begin(), nombres.end()), "20100070970");
  CarpetaTemporal c;
  fs::create_directories(c.ruta / "b");
  fs::create_directories(c.ruta / "a\xFF");
  fs::create_directories(c.ruta / "B");
  std::ofstream(c.ruta / "archivo");
  EXPECT_EQ(listar_subcarpetas(c.ruta).value(), (std::vector<std::string>{"B", "a\xEF\xBF\xBD", "b"}));
  EXPECT_EQ(mensaje_de_migracion(listar_subcarpetas(c.ruta / "no").error()),
            "No se pudo leer la copia. Revisa los permisos y los archivos DBF.");
}

}  // namespace
}  // namespace zulk::migracion
