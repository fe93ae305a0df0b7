// The batch preview's rows (tests/datos/lote_casos.json) posted for real: the page's tests build
// the same rows from the same inputs, so the preview and the batch cannot drift apart.
#include <fstream>
#include <set>

#include "documentos/entorno_documentos.hpp"

namespace zulk::pruebas {
namespace {

Json casos() {
  std::ifstream f(std::string(ZULK_FUENTES) + "/tests/datos/lote_casos.json");
  return Json::parse(f).at("casos");
}

// The stored ids and versions the page's cases hold as placeholders.
void sustituir(Json& j, const std::string& documento, const std::string& version) {
  if (j.is_string()) {
    if (j == "<documento>") j = documento;
    else if (j == "<version>") j = version;
  } else if (j.is_structured()) {
    for (auto& x : j) sustituir(x, documento, version);
  }
}

class LotesCompartidos : public PruebaDocumentos {
 protected:
  std::string nuevo_ruc() { return "2030000" + std::to_string(1000 + ++empresas); }

  // A company of the case's currency whose chart holds the case's accounts and their parents.
  std::string empresa_de(const Json& c) {
    const std::string r = nuevo_ruc();
    std::set<std::string> codigos;
    for (const auto& [codigo, _] : c.at("plan").items())
      for (std::size_t largo = 2; largo <= codigo.size(); ++largo) codigos.insert(codigo.substr(0, largo));
    std::string archivo;
    for (const auto& k : codigos) archivo += k + "\tCuenta " + k + "\n";
    Json datos = nueva_empresa(r, "archivo");
    datos["archivo"] = archivo;
    datos["moneda"] = c.at("moneda");
    admin().ok("crear_empresa", datos);
    admin().ok("abrir_periodo", {{"ruc", r}, {"ejercicio", 2024}, {"mes", 3}});
    for (const auto& [codigo, ficha] : c.at("plan").items())
      if (!ficha.is_null()) hoja(codigo, ficha, r);
    const Json terceros = c.value("terceros", Json::array()), cambios = c.value("cambios", Json::array());
    for (const auto& t : terceros) admin().ok("nuevo_tercero", {{"ruc", r}, {"datos", t}});
    for (const auto& t : cambios)
      exigir(superusuario().ejecutar("INSERT INTO public.tipos_cambio (ruc, fecha, compra, venta, fuente, revision) "
                                     "VALUES ($1, $2::date, $3::numeric, $4::numeric, $5, 1)",
                                     r, t.at("fecha").get<std::string>(), t.at("compra").get<std::string>(),
                                     t.at("venta").get<std::string>(), t.at("fuente").get<std::string>()));
    return r;
  }

  int empresas = 0;
};

TEST_F(LotesCompartidos, LasFilasDeLaVistaPrevia) {
  const Json lista = casos();
  ASSERT_FALSE(lista.empty());
  for (const auto& c : lista) {
    SCOPED_TRACE(c.value("nombre", ""));
    const std::string r = empresa_de(c);
    const std::string libro = c.at("libro");
    const Libro registro = libro == "RVIE" ? Libro::RVIE : Libro::RCE;
    const std::string version = admin().ok("guardar_plantilla", {{"empresa", r}, {"datos", c.at("plantilla")}}).get<std::string>();

    std::string documento;
    if (c.at("origen") != "Excel") {
      auto razones = recibir(admin(), c.at("origen"), Json::array({c.at("documento")}), true, registro, 3, r);
      ASSERT_TRUE(razones.has_value()) << razones.error();
      ASSERT_EQ(*razones, Json::array({nullptr}));
      const Json tray = admin().ok("listar_documentos", {{"periodo", {{"ruc", r}, {"ejercicio", 2024}, {"mes", 3}}}, {"libro", libro}});
      ASSERT_EQ(tray.size(), 1u);
      documento = tray[0]["id"];
      // What the page reads of the tray beside the stored document.
      const Json bandeja = c.value("bandeja", Json::object());
      for (const auto& [clave, valor] : bandeja.items()) EXPECT_EQ(tray[0][clave], valor) << clave;
    }

    Json fila = c.at("fila");
    sustituir(fila, documento, version);
    auto respuesta = admin().llamar("contabilizar_lote", {{"periodo", {{"ruc", r}, {"ejercicio", 2024}, {"mes", 3}}},
                                                          {"libro", libro},
                                                          {"lote", nuevo_id()},
                                                          {"filas", Json::array({fila})}});
    if (c.at("bd") == "ok") {
      ASSERT_TRUE(respuesta.ok) << respuesta.valor;
      EXPECT_EQ(respuesta.valor, "1");
      const Json tray = admin().ok("listar_documentos", {{"periodo", {{"ruc", r}, {"ejercicio", 2024}, {"mes", 3}}}, {"libro", libro}});
      ASSERT_EQ(tray.size(), 1u);
      EXPECT_EQ(tray[0]["asientos"].size(), 1u);
    } else {
      ASSERT_FALSE(respuesta.ok);
      EXPECT_EQ(Json::parse(respuesta.valor), c.at("bd"));
    }
  }
}

}  // namespace
}  // namespace zulk::pruebas
