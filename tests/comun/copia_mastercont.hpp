// Writes a MasterCont copy from a short description: `Data/` with cBooks.DBF and the entry
// templates, `Work~/<RUC>/<year>/` with each year's tables. Used by the tests, the benchmark
// and the copy generator; every field not given takes a plain default.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "comun/tabla_dbf.hpp"
#include "comun/utf8.hpp"

namespace zulk::pruebas {

namespace fs = std::filesystem;

// Field layouts of the tables, as the copies have them.
namespace disenos {
inline const std::vector<CampoDbf> cbooks = {{"CODIGO", 'C', 11}, {"NOMBRE", 'C', 60}, {"DIRECCION", 'C', 60}};
inline const std::vector<CampoDbf> cplan = {{"CODIGO", 'C', 10}, {"NOMBRE", 'C', 60}, {"TIPO", 'N', 1},
                                            {"DES", 'L', 1},     {"HOJA", 'C', 2},    {"INVEN", 'N', 1}};
inline const std::vector<CampoDbf> cpupil = {{"CODIGO", 'C', 15}, {"NOMBRE", 'C', 60}, {"TDI", 'C', 2},
                                             {"DIRECCION", 'C', 60}};
inline const std::vector<CampoDbf> clibro1 = {
    {"CODIGO", 'C', 10},  {"CODINI", 'C', 10},  {"TAREA", 'C', 3},    {"ASIENTO", 'N', 6},  {"MES", 'N', 2},
    {"ESTADO", 'N', 1},   {"PERSONAL", 'C', 15}, {"GLOSA", 'C', 60},   {"DOCFECHA", 'D', 8}, {"DOCVENCE", 'D', 8},
    {"DOCTIPO", 'C', 2},  {"DOCSERIE", 'C', 4}, {"DOCNUMERO", 'C', 10}, {"MONEY", 'N', 1},  {"TCAM", 'N', 8}};
inline const std::vector<CampoDbf> clibro2 = {{"CODIGO", 'C', 10}, {"CUENTA", 'C', 10}, {"SOL", 'N', 15},
                                              {"DOL", 'N', 15},    {"DH", 'C', 1},      {"ESTADO", 'N', 1},
                                              {"CC", 'C', 10}};
inline const std::vector<CampoDbf> cbancos = {{"CODIGO", 'C', 10}, {"NOMBRE", 'C', 40}, {"MONEY", 'N', 1},
                                              {"CCTE", 'L', 1},    {"CTACTE", 'C', 20}, {"DES", 'L', 1}};
inline const std::vector<CampoDbf> cdestino = {{"NATURA", 'C', 60}, {"DESTI1", 'C', 10}, {"DESTI2", 'C', 10}};
inline const std::vector<CampoDbf> cpland = {{"CODIGO", 'C', 60}, {"DESTI1", 'C', 10}, {"DESTI2", 'C', 10}};
inline const std::vector<CampoDbf> formato = {{"DETALLE", 'C', 60}, {"CUENTAS", 'C', 250}};
inline const std::vector<CampoDbf> cauto1 = {{"CODIGO", 'C', 30}, {"NOMBRE", 'C', 120}, {"EMPRESA", 'C', 11},
                                             {"TAREA", 'C', 3},   {"DES", 'L', 1}};
inline const std::vector<CampoDbf> cauto2 = {{"CODIGO", 'C', 30}, {"CUENTA", 'C', 10}, {"FORMULA", 'C', 200},
                                             {"DH", 'C', 1},      {"CC", 'C', 10},     {"DES", 'L', 1},
                                             {"CERO", 'L', 1},    {"CAJA", 'L', 1}};
inline const std::vector<CampoDbf> cauto3 = {{"CODIGO", 'C', 30}, {"BASE", 'C', 40}, {"IMPORTE", 'N', 15},
                                             {"OPTIONS", 'C', 20}};
}  // namespace disenos

struct CuentaPrueba {
  std::string codigo{}, nombre{}, tipo{}, des{}, hoja{}, inven{};
  bool borrada = false;
};
struct TerceroPrueba {
  std::string codigo{}, nombre{}, tdi = "06", direccion{};
  bool borrada = false;
};
struct CabeceraPrueba {
  std::string codigo{}, codini{}, tarea = "DIA", asiento = "1", mes = "1", estado = "1", personal{},
      glosa = "Operación", docfecha{}, docvence{}, doctipo{}, docserie{}, docnumero{}, money = "1", tcam = "0.000";
  bool borrada = false;
};
struct LineaPrueba {
  std::string codigo{}, cuenta{}, sol{}, dol = "0.00", dh{}, estado = "1", cc{};
  bool borrada = false;
};
struct BancoPrueba {
  std::string codigo{}, nombre{}, money = "1", ccte{}, ctacte{}, des{};
};
struct DestinoPrueba {
  std::string clave{}, desti1{}, desti2{};  // NATURA of CDESTINO, CODIGO of CPLAND
};
struct RubroPrueba {
  std::string detalle{}, cuentas{};
  bool borrada = false;
};
struct LineaPlantillaPrueba {
  std::string cuenta{}, formula{}, dh{}, cc{}, des{}, cero{}, caja{};
};
struct BasePrueba {
  std::string base{}, importe = "0.00", options{};
};
struct PlantillaPrueba {
  std::string codigo{}, nombre{}, empresa{}, tarea{}, des{};
  std::vector<LineaPlantillaPrueba> lineas{};
  std::vector<BasePrueba> bases{};
};

struct EjercicioPrueba {
  int anio = 2024;
  std::vector<CuentaPrueba> plan{};
  std::vector<TerceroPrueba> terceros{};
  std::vector<CabeceraPrueba> cabeceras{};
  std::vector<LineaPrueba> lineas{};
  std::optional<std::vector<BancoPrueba>> bancos{};
  std::optional<std::vector<DestinoPrueba>> cdestino{}, cpland{};
  std::map<std::string, std::vector<RubroPrueba>> formatos{};  // "CBALANCE.DBF" → lines
  std::map<std::string, TablaDbfPrueba> tablas{};               // a table written as given
  std::set<std::string> sin{};                                  // required tables left out
};

struct EmpresaPrueba {
  std::string ruc{}, nombre = "Empresa de prueba S.A.C.", direccion = "Av. Arequipa 123";
  std::vector<EjercicioPrueba> ejercicios{};
  bool en_catalogo = true;
};

enum class NombresArchivo { originales, mayusculas, minusculas };

struct CopiaPrueba {
  std::vector<EmpresaPrueba> empresas{};
  std::optional<std::vector<PlantillaPrueba>> plantillas = std::vector<PlantillaPrueba>{};
  NombresArchivo nombres = NombresArchivo::originales;
};

struct CarpetasCopia {
  fs::path data, work;
};

inline std::string nombre_archivo(std::string nombre, NombresArchivo n) {
  for (char& c : nombre) {
    if (n == NombresArchivo::mayusculas && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (n == NombresArchivo::minusculas && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return nombre;
}

// UTF-8 text in the code page of the tables; characters it lacks become "?".
inline std::string a_windows1252(const std::string& utf8) {
  static const std::pair<std::uint32_t, unsigned char> altos[] = {
      {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86}, {0x2021, 0x87},
      {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91},
      {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98},
      {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
  std::string r;
  for (std::size_t i = 0; i < utf8.size();) {
    std::uint32_t c = '?';
    const std::size_t n = comun::leer_utf8(utf8, i, c);
    i += n ? n : 1;
    char byte = '?';
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) byte = static_cast<char>(c);
    for (const auto& [u, w] : altos)
      if (u == c) byte = static_cast<char>(w);
    r += byte;
  }
  return r;
}

// A table of the copy: its rows are given in UTF-8.
struct TablaCopia : TablaDbfPrueba {
  using TablaDbfPrueba::TablaDbfPrueba;
  void fila(std::vector<std::string> valores, bool borrada = false) {
    for (auto& v : valores) v = a_windows1252(v);
    TablaDbfPrueba::fila(std::move(valores), borrada);
  }
};

inline TablaCopia tabla(const std::vector<CampoDbf>& campos) { return TablaCopia(campos); }

inline TablaCopia tabla_cplan(const std::vector<CuentaPrueba>& filas) {
  auto t = tabla(disenos::cplan);
  for (const auto& c : filas) t.fila({c.codigo, c.nombre, c.tipo, c.des, c.hoja, c.inven}, c.borrada);
  return t;
}
inline TablaCopia tabla_cpupil(const std::vector<TerceroPrueba>& filas) {
  auto t = tabla(disenos::cpupil);
  for (const auto& c : filas) t.fila({c.codigo, c.nombre, c.tdi, c.direccion}, c.borrada);
  return t;
}
inline std::vector<std::string> valores_cabecera(const CabeceraPrueba& c) {
  return {c.codigo,  c.codini,   c.tarea,   c.asiento, c.mes,      c.estado,    c.personal, c.glosa,
          c.docfecha, c.docvence, c.doctipo, c.docserie, c.docnumero, c.money, c.tcam};
}
inline TablaCopia tabla_clibro1(const std::vector<CabeceraPrueba>& filas) {
  auto t = tabla(disenos::clibro1);
  for (const auto& c : filas) t.fila(valores_cabecera(c), c.borrada);
  return t;
}
inline std::vector<std::string> valores_linea(const LineaPrueba& l) {
  return {l.codigo, l.cuenta, l.sol, l.dol, l.dh, l.estado, l.cc};
}
inline TablaCopia tabla_clibro2(const std::vector<LineaPrueba>& filas) {
  auto t = tabla(disenos::clibro2);
  for (const auto& l : filas) t.fila(valores_linea(l), l.borrada);
  return t;
}
inline TablaCopia tabla_formato(const std::vector<RubroPrueba>& filas) {
  auto t = tabla(disenos::formato);
  for (const auto& r : filas) t.fila({r.detalle, r.cuentas}, r.borrada);
  return t;
}

inline void escribir_plantillas(const fs::path& data, const std::vector<PlantillaPrueba>& plantillas, NombresArchivo n) {
  auto t1 = tabla(disenos::cauto1), t2 = tabla(disenos::cauto2), t3 = tabla(disenos::cauto3);
  for (const auto& p : plantillas) {
    t1.fila({p.codigo, p.nombre, p.empresa, p.tarea, p.des});
    for (const auto& l : p.lineas) t2.fila({p.codigo, l.cuenta, l.formula, l.dh, l.cc, l.des, l.cero, l.caja});
    for (const auto& b : p.bases) t3.fila({p.codigo, b.base, b.importe, b.options});
  }
  t1.escribir(data / nombre_archivo("CAUTO1.DBF", n));
  t2.escribir(data / nombre_archivo("CAUTO2.DBF", n));
  t3.escribir(data / nombre_archivo("CAUTO3.DBF", n));
}

inline void escribir_ejercicio(const fs::path& carpeta, const EjercicioPrueba& e, NombresArchivo n) {
  std::map<std::string, TablaDbfPrueba> tablas = {{"CPLAN.DBF", tabla_cplan(e.plan)},
                                                 {"CPUPIL.DBF", tabla_cpupil(e.terceros)},
                                                 {"CLIBRO1.DBF", tabla_clibro1(e.cabeceras)},
                                                 {"CLIBRO2.DBF", tabla_clibro2(e.lineas)}};
  if (e.bancos) {
    auto t = tabla(disenos::cbancos);
    for (const auto& b : *e.bancos) t.fila({b.codigo, b.nombre, b.money, b.ccte, b.ctacte, b.des});
    tablas.emplace("CBANCOS.DBF", std::move(t));
  }
  for (const auto& [archivo, filas, diseno] : {std::tuple{"CDESTINO.DBF", &e.cdestino, &disenos::cdestino},
                                               std::tuple{"CPLAND.DBF", &e.cpland, &disenos::cpland}}) {
    if (!*filas) continue;
    auto t = tabla(*diseno);
    for (const auto& d : **filas) t.fila({d.clave, d.desti1, d.desti2});
    tablas.emplace(archivo, std::move(t));
  }
  for (const auto& [archivo, filas] : e.formatos) tablas.emplace(archivo, tabla_formato(filas));
  for (const auto& [archivo, t] : e.tablas) tablas.insert_or_assign(archivo, t);
  fs::create_directories(carpeta);
  for (const auto& [archivo, t] : tablas)
    if (!e.sin.contains(archivo)) t.escribir(carpeta / nombre_archivo(archivo, n));
}

inline CarpetasCopia escribir_copia(const fs::path& raiz, const CopiaPrueba& copia) {
  const CarpetasCopia c{raiz / "Data", raiz / "Work~"};
  fs::create_directories(c.data);
  fs::create_directories(c.work);
  auto libros = tabla(disenos::cbooks);
  for (const auto& e : copia.empresas)
    if (e.en_catalogo) libros.fila({e.ruc, e.nombre, e.direccion});
  libros.escribir(c.data / nombre_archivo("cBooks.DBF", copia.nombres));
  if (copia.plantillas) escribir_plantillas(c.data, *copia.plantillas, copia.nombres);
  for (const auto& e : copia.empresas)
    for (const auto& a : e.ejercicios) escribir_ejercicio(c.work / e.ruc / std::to_string(a.anio), a, copia.nombres);
  return c;
}

}  // namespace zulk::pruebas
