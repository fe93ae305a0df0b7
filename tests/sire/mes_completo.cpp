// One SIRE month end to end through the commands: the proposal from the fake SUNAT through the
// server, its import, the posting of the imported purchases, both definitive registers
// archived, the month reconciled and closed, a posting refused, and the month reopened.
#include <gtest/gtest.h>

#include "comun/zip.hpp"
#include "sire/entorno_mes.hpp"

namespace zulk::pruebas {
namespace {

class MesCompleto : public PruebaMes {};

TEST_F(MesCompleto, DeLaPropuestaAlCierreYLaReapertura) {
  exigir(superusuario().ejecutar("INSERT INTO empresa_" + std::string(ruc) +
                                 ".plan_cuentas (codigo, descripcion, tipo) VALUES ('40111', 'IGV', public.tipo_cuenta('40111'))"));
  con_credenciales();
  const std::string filas = compra_de({{3, "CAR1"}, {9, "101"}}) + "\n" + compra_de({{3, "CAR2"}, {9, "102"}});
  Json escenario = propuesta_sunat(ruta_propuesta(Libro::RCE), zip_de({{"propuesta.txt", filas}}));
  escenario["GET " + raiz_libros + "/rce/ajustesposteriores/web/ajustesposteriores/202403/solicitardescarga"] = {
      {{"cuerpo", {{"numTicket", "900"}}}}};
  // The proposal first, then the generated register with the same rows.
  escenario[ruta_archivos].push_back({{"cuerpo64", comun::a_base64(zip_de({{"registro.txt", filas}}))}});
  SunatFalso sunat(escenario);

  const Json vista = admin().ok("consultar_sire", {{"periodo", periodo()}, {"libro", "RCE"}});
  ASSERT_EQ(vista["motivos"], Json::array({nullptr, nullptr})) << vista;
  EXPECT_EQ(admin().ok("confirmar_sire", {{"periodo", periodo()}, {"id", vista["id"]}, {"indices", {0, 1}}}), 2);

  auto asiento_de = [&](const Json& doc) {
    Json d = solicitud(nuevo_id(), "2024-03-20", claves["11"],
                       {linea("6011", "100.00", "0.00"), linea("40111", "18.00", "0.00"), linea("4212", "0.00", "118.00")});
    d["documentoComun"] = comun_de(doc);
    return d;
  };
  for (const auto& doc : vista["documentos"]) numero(asiento_de(doc));
  EXPECT_EQ(control()["estado"], "En proceso");

  ASSERT_TRUE(archivar(nullptr).ok);
  auto r = archivar(parte(nombre_registro(Libro::RVIE, false), "\n"), Libro::RVIE);
  ASSERT_TRUE(r.ok) << r.valor;
  const Json mes = control();
  ASSERT_EQ(mes["estado"], "Conciliado") << mes.dump(1);
  EXPECT_EQ(mes["RCE"]["propuestos"], 2);
  EXPECT_EQ(mes["RCE"]["leidos"], 2);
  EXPECT_EQ(mes["RCE"]["contables"], 2);
  ASSERT_TRUE(cierre(admin(), true, mes["firma"]).ok);

  const Json otro = asiento_de(factura("F002", "1", "118.00", "2024-03-15", "20555555551"));
  EXPECT_EQ(rechazo(otro), "El período 3/2024 está cerrado en Control SIRE. Un administrador o jefe debe reabrirlo.");
  ASSERT_TRUE(cierre(admin(), false, control()["firma"], "Falta una compra").ok);
  numero(otro);
  EXPECT_EQ(control()["estado"], "Diferencias");
}

}  // namespace
}  // namespace zulk::pruebas
