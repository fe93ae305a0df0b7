// The page's destination and conversion cases (tests/datos/*.json) posted for real: the page's
// tests read the same files, so the editor and posting cannot drift apart on these lines.
#include <fstream>
#include <set>

#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {
namespace {

Json casos(const std::string& archivo) {
  std::ifstream f(std::string(ZULK_FUENTES) + "/tests/datos/" + archivo);
  return Json::parse(f).at("casos");
}

std::string texto(const Json& j, const char* clave) { return j.value(clave, std::string()); }

class CasosCompartidos : public PruebaRegistro {
 protected:
  // A fresh company per case: other vouchers of the month would change what posting generates.
  std::string nuevo_ruc() { return "2020000" + std::to_string(1000 + ++empresas); }

  // The chart holds the case's accounts, their parents and nothing else, with the case's sheets.
  std::string empresa_con(const Json& plan) {
    const std::string r = nuevo_ruc();
    std::set<std::string> codigos;
    for (const auto& [codigo, _] : plan.items())
      for (std::size_t largo = 2; largo <= codigo.size(); ++largo) codigos.insert(codigo.substr(0, largo));
    std::string archivo;
    for (const auto& c : codigos) archivo += c + "\tCuenta " + c + "\n";
    Json datos = nueva_empresa(r, "archivo");
    datos["archivo"] = archivo;
    admin().ok("crear_empresa", datos);
    admin().ok("abrir_periodo", {{"ruc", r}, {"ejercicio", 2024}, {"mes", 3}});
    for (const auto& [codigo, ficha] : plan.items()) hoja(codigo, ficha, r);
    return r;
  }

  std::string subdiario(const std::string& r) {
    for (const auto& s : admin().ok("listar_subdiarios", {{"empresa", r}}))
      if (s["activo"].get<bool>()) return s["clave"].get<std::string>();
    ADD_FAILURE() << "sin subdiario activo en " << r;
    return "";
  }

  // The voucher's stored lines as {cuenta, debe, haber}: its own ones or the generated ones.
  Json lineas_guardadas(const std::string& id, const std::string& r, bool automaticas) {
    Json salida = Json::array();
    const Json d = detalle(id, r);
    for (const auto& l : d["lineas"])
      if (l.value("destinoAutomatico", false) == automaticas)
        salida.push_back({{"cuenta", l["cuenta"]}, {"debe", l["debe"]}, {"haber", l["haber"]}});
    return salida;
  }

  int empresas = 0;
};

TEST_F(CasosCompartidos, DestinosComoLosCalculaLaPagina) {
  const Json lista = casos("destinos_casos.json");
  ASSERT_FALSE(lista.empty());
  for (const auto& c : lista) {
    SCOPED_TRACE(texto(c, "nombre"));
    hoy(texto(c, "hoy"));
    const std::string r = empresa_con(c.at("plan"));
    Json datos = solicitud(nuevo_id(), texto(c, "fecha"), subdiario(r), c.at("lineas"));
    if (c.contains("conversion")) {
      datos["monedaOperacion"] = c["conversion"]["monedaOperacion"];
      datos["modalidadCambio"] = "pactado";
      datos["tipoCambio"] = c["conversion"]["tasa"];
      datos["fuenteCambio"] = "Manual";
    }
    if (c.contains("error")) {
      datos["destinos"] = Json::array();
      EXPECT_EQ(rechazo(datos, 3, r), texto(c, "errorBd"));
      continue;
    }
    datos["destinos"] = c.at("destinos");
    if (c.contains("amarre")) {
      datos["amarre"] = c["amarre"];
      if (c["amarre"]["tipo"] != "completo") datos["confirmarAmarre"] = true;
    }
    // Posting refuses a request whose destination lines or split differ from its own.
    if (numero(datos, 3, r) <= 0) continue;
    Json esperadas = Json::array();
    for (const auto& f : c["destinos"]) esperadas.push_back({{"cuenta", f["cuenta"]}, {"debe", f["debe"]}, {"haber", f["haber"]}});
    EXPECT_EQ(lineas_guardadas(datos["id"], r, true), esperadas);
  }
}

TEST_F(CasosCompartidos, ConversionComoLaCalculaLaPagina) {
  const Json lista = casos("conversion_casos.json");
  ASSERT_FALSE(lista.empty());
  for (const auto& c : lista) {
    SCOPED_TRACE(texto(c, "nombre"));
    const std::string contable = texto(c, "contable");
    const std::string r = nuevo_ruc();
    empresa(r, contable);
    admin().ok("abrir_periodo", {{"ruc", r}, {"ejercicio", 2024}, {"mes", 3}});
    Json lineas = Json::array();
    for (const auto& l : c.at("lineas")) {
      const std::string debe = texto(l, "debe");
      const std::string haber = texto(l, "haber");
      lineas.push_back(linea(debe.empty() ? "4212" : "1041", debe.empty() ? "0" : debe, haber.empty() ? "0" : haber));
    }
    Json datos = solicitud(nuevo_id(), "2024-03-15", subdiario(r), lineas);
    datos["monedaOperacion"] = contable == "PEN" ? "USD" : "PEN";
    datos["modalidadCambio"] = "pactado";
    datos["tipoCambio"] = c.at("tasa");
    datos["fuenteCambio"] = "Manual";
    datos["destinos"] = Json::array();
    if (c.contains("enCero")) {
      EXPECT_EQ(rechazo(datos, 3, r), "La partida " + std::to_string(c["enCero"].get<int>()) + " equivale a cero en moneda contable");
      continue;
    }
    if (numero(datos, 3, r) <= 0) continue;
    Json esperadas = Json::array();
    for (std::size_t i = 0; i < c["convertidos"].size(); ++i)
      esperadas.push_back({{"cuenta", lineas[i]["cuenta"]}, {"debe", c["convertidos"][i]["debe"]}, {"haber", c["convertidos"][i]["haber"]}});
    EXPECT_EQ(lineas_guardadas(datos["id"], r, false), esperadas);
  }
}

// The consolidated lines the reconciliation screen previews are those the transfer is written with.
TEST_F(CasosCompartidos, LineasConsolidadasComoLasMuestraLaPagina) {
  const Json lista = casos("consolidadas_casos.json");
  ASSERT_FALSE(lista.empty());
  auto c = superusuario();
  for (const auto& caso : lista) {
    SCOPED_TRACE(texto(caso, "nombre"));
    auto r = exigir(c.ejecutar("SELECT public.lineas_consolidadas($1)::text", db::Param::jsonb(caso.at("enlaces").dump())));
    Json lineas = Json::array();
    for (const auto& l : Json::parse(r.texto(0, 0)))
      lineas.push_back({{"cuenta", l["cuenta"]}, {"centroCosto", l["centroCosto"]}, {"debe", l["debe"]}, {"haber", l["haber"]}});
    EXPECT_EQ(lineas, caso.at("lineas"));
  }
}

}  // namespace
}  // namespace zulk::pruebas
