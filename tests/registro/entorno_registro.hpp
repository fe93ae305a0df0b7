// A company with a small chart, an open month and the journals' keys, for the voucher tests;
// and the builders of posting requests.
#pragma once

#include <initializer_list>
#include <map>
#include <string>

#include "empresas/entorno_empresas.hpp"
#include "plataforma/uuid.hpp"

namespace zulk::pruebas {

// Random on each call, so keep the value when the same voucher has to be edited or looked up
// later.
inline std::string nuevo_id() { return plataforma::Uuid::v4().texto(); }

// Amounts are decimal text, not numbers, so "118.00" keeps its two decimals. The side without an
// amount is "0.00", not left out.
inline Json linea(const std::string& cuenta, const std::string& debe, const std::string& haber) {
  return {{"cuenta", cuenta}, {"debe", debe}, {"haber", haber}};
}

// subdiario is the journal's key, taken from claves, not its code. Optional parts such as destinos
// or lote are added to the result by the caller.
inline Json solicitud(const std::string& id, const std::string& fecha, const std::string& subdiario, Json lineas,
                      const std::string& glosa = "Compra de mercadería") {
  return {{"id", id}, {"fecha", fecha}, {"subdiario", subdiario}, {"glosa", glosa}, {"lineas", std::move(lineas)}};
}

// The pair of lines a rule asks for, as the page previews them.
inline Json par(int origen, const std::string& base, const std::string& cargo, const std::string& abono, int puntos,
                const std::string& importe, bool en_debe) {
  const std::string cero = "0.00";
  // en_debe tells the side of cargo, and abono takes the opposite one. With "40.00" and true, 901
  // gets debe 40.00 and haber 0.00, and 791 the reverse; false swaps them.
  auto uno = [&](const std::string& cuenta, bool debe) {
    return Json{{"origen", origen}, {"base", base}, {"cuenta", cuenta}, {"puntos", puntos},
                {"centroCosto", ""}, {"debe", debe ? importe : cero}, {"haber", debe ? cero : importe}};
  };
  return Json::array({uno(cargo, en_debe), uno(abono, !en_debe)});
}

// Flattens one level, so [a, b] and [c] give [a, b, c]. Starting from an empty array makes no
// parts yield [] rather than null.
inline Json unir(std::initializer_list<Json> partes) {
  Json a = Json::array();
  for (const auto& p : partes)
    for (const auto& x : p) a.push_back(x);
  return a;
}

class PruebaRegistro : public PruebaEmpresas {
 protected:
  static constexpr const char* ruc = "20100000001";

  void SetUp() override {
    PruebaEmpresas::SetUp();
    // A fatal assertion in the base SetUp leaves just that function, so without this check the
    // company would be created on a broken base.
    if (HasFatalFailure()) return;
    empresa(ruc, "PEN");
    // January to March 2024 are open after this; a test that posts in another month opens it
    // first.
    for (int mes = 1; mes <= 3; ++mes) admin().ok("abrir_periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}});
    for (const auto& s : admin().ok("listar_subdiarios", {{"empresa", ruc}}))
      claves[s["codigo"].get<std::string>()] = s["clave"].get<std::string>();
  }

  void empresa(const std::string& r, const std::string& moneda) {
    Json datos = nueva_empresa(r, "archivo");
    datos["moneda"] = moneda;
    datos["archivo"] = "10\tEfectivo\n101\tCaja\n1011\tCaja MN\n104\tBancos\n1041\tBanco\n12\tClientes\n121\tFacturas\n1212\tFacturas\n"
                       "40\tTributos\n401\tGobierno\n4011\tIGV\n42\tProveedores\n421\tFacturas\n4212\tFacturas\n60\tCompras\n601\tMercaderías\n6011\tMercaderías\n"
                       "6012\tOtras\n70\tVentas\n701\tMercaderías\n7011\tMercaderías\n79\tCargas\n791\tImputables\n90\tDestino\n901\tUno\n902\tDos\n";
    admin().ok("crear_empresa", datos);
  }

  // "Today" for this database, written where the server writes ZULK_HOY at start.
  void hoy(const std::string& fecha) {
    // The upsert lets a test call this again to move the date.
    exigir(superusuario().ejecutar("INSERT INTO public.hoy_fijado (fecha) VALUES ($1::date) "
                                   "ON CONFLICT (unico) DO UPDATE SET fecha = excluded.fecha",
                                   fecha));
  }

  // A sheet written straight into the chart, as a fixture.
  void hoja(const std::string& codigo, const Json& ficha, const std::string& r = ruc) {
    // A table name cannot be a bound parameter, so it is concatenated. The sheet replaces the
    // whole configuracion instead of merging, and a code absent from the chart updates no row
    // without an error.
    auto c = superusuario();
    exigir(c.ejecutar("UPDATE " + std::string("empresa_") + r + ".plan_cuentas SET configuracion = $2 WHERE codigo = $1",
                      codigo, db::Param::jsonb(ficha.dump())));
  }

  Contestacion contabilizar(Equipo& e, const Json& datos, int mes = 3, const std::string& r = ruc, int anio = 2024) {
    return e.llamar("contabilizar", {{"ruc", r}, {"ejercicio", anio}, {"mes", mes}, {"datos", datos}});
  }
  // Uses EXPECT because a fatal assertion cannot be used in a function that returns a value; after
  // a refusal the test goes on with -1.
  int numero(const Json& datos, int mes = 3, const std::string& r = ruc) {
    auto c = contabilizar(admin(), datos, mes, r);
    EXPECT_TRUE(c.ok) << c.valor;
    return c.ok ? Json::parse(c.valor).get<int>() : -1;
  }
  std::string rechazo(const Json& datos, int mes = 3, const std::string& r = ruc, int anio = 2024) {
    auto c = contabilizar(admin(), datos, mes, r, anio);
    EXPECT_FALSE(c.ok) << "posted: " << datos.dump();
    const Json v = Json::parse(c.valor);
    return v.is_string() ? v.get<std::string>() : v.dump();
  }
  Json detalle(const std::string& id, const std::string& r = ruc) {
    return admin().ok("asiento_origen", {{"ruc", r}, {"id", id}});
  }

  std::map<std::string, std::string> claves;  // journal code → key
};

}  // namespace zulk::pruebas
