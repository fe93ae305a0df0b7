// The answers the bell's deep review reads for March (tests/datos/revision_respuestas.json), as
// this database gives them: `alertas_zulk`, `estados_financieros` with a MasterCont reference,
// both read-only register panels, the archived purchase register and the dossier.
#include <gtest/gtest.h>

#include <algorithm>

#include "comun/grabado.hpp"
#include "sire/entorno_mes.hpp"

namespace zulk::pruebas {
namespace {

class RespuestasCampana : public PruebaMes {};

// MasterCont's copy of the year: the March purchase, and a sale of 50.00 in February that only its
// results by nature carry, so its balance and its results disagree.
const char* referencia = R"({"ejercicio": 2024,
  "meses": {"2": {"7011": [0, 5000]}, "3": {"6011": [10000, 0], "40111": [1800, 0], "4212": [0, 11800]}},
  "pendientes": {}, "avisos": [], "nombres": {},
  "formatos": {"balance": [{"titulo": "Tributos", "prefijos": ["40"], "grupo": "pc"},
                           {"titulo": "Proveedores", "prefijos": ["42"], "grupo": "pc"}],
               "naturaleza": [{"titulo": "Ventas", "prefijos": ["70"], "grupo": ""},
                              {"titulo": "Compras", "prefijos": ["60"], "grupo": ""}]},
  "hojas": {}})";

// March: a purchase booked with its XML to review; a dollar purchase without rate, not booked;
// a sale of zero marked "Anulado" in the dossier; the purchase register archived.
TEST_F(RespuestasCampana, MarzoQueRevisaLaCampana) {
  auto c = superusuario();
  exigir(c.ejecutar("INSERT INTO empresa_" + std::string(ruc) +
                    ".plan_cuentas (codigo, descripcion, tipo) VALUES ('40111', 'IGV', public.tipo_cuenta('40111'))"));
  const Json compra = factura("F001", "1");
  const std::string comprada = guardar("Manual", compra);
  Json asiento = solicitud(nuevo_id(), "2024-03-15", claves["11"],
                           {linea("6011", "100.00", "0.00"), linea("40111", "18.00", "0.00"), linea("4212", "0.00", "118.00")});
  asiento["documentoComun"] = comun_de(compra);
  numero(asiento);
  Json dolares = factura("F002", "7", "118.00", "2024-03-12", "20555555551");
  dolares["moneda"] = "USD";
  guardar("Manual", dolares);
  Json venta = factura("F001", "45", "0.00", "2024-03-20", "20512345678");
  venta["base"] = "0.00";
  venta["igv"] = "0.00";
  const std::string vendida = guardar("SIRE", venta, Libro::RVIE);

  exigir(c.ejecutar("INSERT INTO public.sustentos_documento (ruc, documento, clase, nombre, original, detalle, usuario) "
                    "SELECT $1, $2::uuid, 'XML', 'F001-1.xml', convert_to('<Invoice/>', 'UTF8'), "
                    "'{\"estado\": \"Revisar\", \"motivo\": \"Firma sin verificar\"}', id FROM public.usuarios_sistema LIMIT 1",
                    std::string(ruc), comprada));
  const Json carpeta = admin().ok("expediente_sire", {{"periodo", periodo()}});
  auto r = admin().llamar("guardar_revision_sire", {{"periodo", periodo()}, {"clase", "Estados"}, {"anterior", carpeta["firma"]},
                                                     {"filas", {{{"id", vendida}, {"estado", "Anulado"}, {"fuente", "Revisión manual"}}}},
                                                     {"motivo", "Baja comunicada"}});
  ASSERT_TRUE(r.ok) << r.valor;
  ASSERT_TRUE(archivar(parte(nombre_registro(Libro::RCE, true), compra_de({{3, "CAR1"}, {9, "1"}}))).ok);
  exigir(c.ejecutar("UPDATE public.periodos SET referencia_financiera = $2::jsonb WHERE ruc = $1 AND ejercicio = 2024 AND mes = 3",
                    std::string(ruc), std::string(referencia)));

  const Json alertas = admin().ok("alertas_zulk", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}});
  ASSERT_TRUE(alertas["control"].is_object()) << alertas.dump();
  const Json registro = alertas["control"]["RCE"]["registro"];
  ASSERT_TRUE(registro.is_object() && registro.contains("id")) << alertas["control"].dump();
  // The panel lists its documents by id, which differs run to run: recorded by series and number.
  auto panel = [&](const char* libro) {
    Json p = admin().ok("panel_sire", {{"periodo", periodo()}, {"libro", libro}, {"soloLectura", true}});
    auto documento = [](const Json& d) { return d.value("serieDocumento", "") + "-" + d.value("referencia", ""); };
    std::sort(p["locales"].begin(), p["locales"].end(), [&](const Json& a, const Json& b) { return documento(a) < documento(b); });
    return p;
  };
  const Json version =
      admin().ok("version_sire", {{"periodo", periodo()}, {"clase", "RCE"}, {"id", registro["id"].is_string() ? registro["id"].get<std::string>() : registro["id"].dump()}});
  comparar_grabado("revision_respuestas.json",
                   {{"alertas", alertas},
                    {"estados", admin().ok("estados_financieros", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}})},
                    {"paneles", {{"RCE", panel("RCE")}, {"RVIE", panel("RVIE")}}},
                    {"versiones", {{"RCE", version}}},
                    {"expediente", admin().ok("expediente_sire", {{"periodo", periodo()}})}});
}

}  // namespace
}  // namespace zulk::pruebas
