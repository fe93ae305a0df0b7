// Fixtures of the destination reconciliation: a rule 6011 → 901/791 in the mode asked, origin
// vouchers posted through `contabilizar`, transfers entered by hand, months closed in SIRE, and
// the command `conciliacion_mensual` as the page calls it.
#pragma once

#include <string>

#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {

class PruebaConciliacion : public PruebaRegistro {
 protected:
  void SetUp() override {
    PruebaRegistro::SetUp();
    if (HasFatalFailure()) return;
    hoy("2024-03-20");
  }

  // The rule of 6011 in `modo` ("asiento", "mensual", "manual"), with a waiting period and
  // transfers between months allowed or not.
  void regla(const std::string& modo, int dias = 0, bool entre_periodos = true) {
    Json ficha = {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}, {"modoDestino", modo}};
    if (dias > 0 || !entre_periodos) ficha["plazoDestino"] = {{"dias", dias}, {"entrePeriodos", entre_periodos}};
    hoja("6011", ficha);
  }

  static std::string fecha(int mes, int dia) {
    return "2024-" + std::string(mes < 10 ? "0" : "") + std::to_string(mes) + "-" + (dia < 10 ? "0" : "") +
           std::to_string(dia);
  }

  // An expense of `importe` on 6011, with the lines its rule generates when `generadas`.
  std::string origen(int mes, const std::string& importe, bool generadas = false, int dia = 10) {
    Json datos = solicitud(nuevo_id(), fecha(mes, dia), claves["01"],
                           {linea("6011", importe, "0.00"), linea("4212", "0.00", importe)});
    datos["destinos"] = generadas ? par(1, "6011", "901", "791", 10000, importe, true) : Json::array();
    EXPECT_GT(numero(datos, mes), 0);
    return datos["id"];
  }

  // A transfer entered by hand: debit 901, credit 791.
  std::string traslado(int mes, const std::string& importe, int dia = 15) {
    Json datos = solicitud(nuevo_id(), fecha(mes, dia), claves["01"],
                           {linea("901", importe, "0.00"), linea("791", "0.00", importe)}, "Traslado");
    EXPECT_GT(numero(datos, mes), 0);
    return datos["id"];
  }

  void cerrar_sire(int mes) {
    exigir(superusuario().ejecutar("UPDATE public.periodos SET cerrado_sire = true WHERE ruc = $1 AND mes = $2",
                                   std::string(ruc), mes));
  }

  Contestacion conciliar(Equipo& e, int mes, const Json& peticion) {
    return e.llamar("conciliacion_mensual", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}, {"peticion", peticion}});
  }
  Json mapa(int mes = 3) { return admin().ok("conciliacion_mensual", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes},
                                                                        {"peticion", {{"accion", "consultar"}}}}); }

  // The request signed with the map of the moment and given a reason, as the page sends it.
  Json firmada(Json peticion, int mes = 3) {
    if (!peticion.contains("firma")) peticion["firma"] = mapa(mes)["firma"];
    if (!peticion.contains("motivo")) peticion["motivo"] = "Cierre del mes";
    return peticion;
  }
  Json hacer(Json peticion, int mes = 3) {
    auto c = conciliar(admin(), mes, firmada(std::move(peticion), mes));
    EXPECT_TRUE(c.ok) << c.valor;
    return c.ok ? Json::parse(c.valor) : Json();
  }
  std::string negar(Json peticion, int mes = 3, Equipo* e = nullptr) {
    auto c = conciliar(e ? *e : admin(), mes, firmada(std::move(peticion), mes));
    EXPECT_FALSE(c.ok) << c.valor;
    const Json v = Json::parse(c.valor);
    return v.is_string() ? v.get<std::string>() : v.dump();
  }

  // A voucher as stored: its row with the request, and its partidas as "cuenta debe haber".
  Json fila(const std::string& id) {
    const std::string t = uno("SELECT to_jsonb(c)::text FROM public.comprobantes c WHERE id = $1::uuid", id);
    return t == "(no row)" ? Json() : Json::parse(t);
  }
  std::string partidas(const std::string& id) {
    return uno("SELECT coalesce(string_agg(cuenta || ' ' || debe || ' ' || haber, ', ' ORDER BY secuencia), '') "
               "FROM public.partidas WHERE comprobante = $1::uuid",
               id);
  }
  // Every voucher of the company, its revision and request, and every tombstone: what a refused
  // call must leave as it was.
  std::string huella() {
    return uno("SELECT md5(coalesce((SELECT string_agg(id::text || revision || solicitud::text || numero, ',' ORDER BY id) "
               "FROM public.comprobantes), '') || coalesce((SELECT string_agg(id::text, ',' ORDER BY id) "
               "FROM public.comprobantes_eliminados), '') || coalesce((SELECT string_agg(coalesce(auditoria_destinos::text, ''), ',' "
               "ORDER BY ejercicio, mes) FROM public.periodos), '') || (SELECT count(*) FROM public.partidas))");
  }
};

}  // namespace zulk::pruebas
