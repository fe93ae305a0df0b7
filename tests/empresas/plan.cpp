// The chart of accounts and the account sheet through the dispatcher: every rule of the
// sheet with its message, deletion, and two stations editing one account.
#include "empresas/entorno_empresas.hpp"

namespace zulk::pruebas {
namespace {

constexpr const char* ruc = "20100000001";

class Plan : public PruebaEmpresas {
 protected:
  void SetUp() override {
    PruebaEmpresas::SetUp();
    if (HasFatalFailure()) return;
    Json datos = nueva_empresa(ruc, "archivo");
    datos["archivo"] = "10\tEfectivo\n101\tCaja\n1011\tFondo\n20\tMercaderías\n40\tTributos\n401\tGobierno\n"
                       "4011\tIGV\n42\tProveedores\n421\tFacturas\n4212\tEmitidas\n42121\tSoles\n422\tAnticipos\n"
                       "4221\tAnticipos\n60\tCompras\n"
                       "601\tMercaderías\n6011\tMercaderías\n79\tCargas\n791\tImputables\n90\tDestino\n"
                       "901\tUno\n902\tDos\n";
    admin().ok("crear_empresa", datos);
  }
  std::string guardar(const std::string& codigo, bool editar, const Json& ficha) {
    auto r = guardar_ficha(admin(), ruc, codigo, editar, ficha);
    return r.ok ? "ok" : Json::parse(r.valor).get<std::string>();
  }
};

Json con(Json f, const Json& cambios) {
  f.update(cambios);
  return f;
}
Json sin(Json f, const char* clave) {
  f.erase(clave);
  return f;
}

TEST_F(Plan, CadaReglaDeLaFichaTieneSuMensaje) {
  ASSERT_EQ(guardar("901", true, {{"clase", "X"}}), "ok");  // a title, for the destination checks
  const Json a = ficha_simple("A");
  struct Caso {
    const char* nombre;
    const char* codigo;
    bool editar;
    Json ficha;
    std::string mensaje;
  } casos[] = {
      {"código de nueve dígitos", "101111111", false, a, "Ingresa un código de hasta ocho dígitos y una descripción"},
      {"código con letra", "10A", false, a, "Ingresa un código de hasta ocho dígitos y una descripción"},
      {"clase desconocida", "1012", false, con(a, {{"clase", "Z"}}), "Selecciona un tipo de cuenta"},
      {"sin clase", "1012", false, sin(a, "clase"), "Selecciona un tipo de cuenta"},
      {"sin nivel", "1012", false, sin(a, "nivel"), "Selecciona el nivel de saldo y el registro de la cuenta"},
      {"registro desconocido", "1012", false, con(a, {{"registro", "B"}}),
       "Selecciona el nivel de saldo y el registro de la cuenta"},
      {"anexo desconocido", "1012", false, con(a, {{"anexo", "Q"}}), "Tipo de anexo inválido"},
      {"anexo de referencia desconocido", "1012", false, con(a, {{"anexoRef", "c"}}), "Tipo de anexo inválido"},
      {"nivel 2 sin anexo", "1012", false, con(a, {{"nivel", "2"}}), "El nivel de saldo requiere un tipo de anexo"},
      {"nivel 3 sin documento", "1012", false, con(a, {{"nivel", "3"}, {"anexo", "C"}, {"documento", false}}),
       "El nivel 3 requiere documento de referencia"},
      {"indicador como texto", "1012", false, con(a, {{"documento", "true"}}), "Indicador inválido: documento"},
      {"indicador nulo", "1012", false, con(a, {{"medioPago", nullptr}}), "Indicador inválido: medioPago"},
      {"moneda en cuenta de resultados", "6012", false,
       con(ficha_simple("G"), {{"moneda", "PEN"}}), "La moneda de referencia corresponde a cuentas de balance"},
      {"moneda desconocida", "1012", false, con(a, {{"moneda", "EUR"}}),
       "La moneda de referencia corresponde a cuentas de balance"},
      {"área fuera del grupo 10", "2011", false, con(a, {{"area", true}}), "Área solo se aplica al grupo 10"},
      {"detracción fuera de 422", "42121", true, con(a, {{"tasa", "1"}}), "Revisa la tasa y el código de cuenta"},
      {"percepción fuera de 401", "42121", true, con(a, {{"tasa", "2"}}), "Revisa la tasa y el código de cuenta"},
      {"solo cargo", "6011", true, con(ficha_simple("V"), {{"cargo", "902"}}), "Indica ambas cuentas de destino"},
      {"cargo propio", "6011", true, con(ficha_simple("V"), {{"cargo", "6011"}, {"abono", "791"}}),
       "Cuenta de destino inválida: 6011"},
      {"cargo inexistente", "6011", true, con(ficha_simple("V"), {{"cargo", "999"}, {"abono", "791"}}),
       "Cuenta de destino inválida: 999"},
      {"cargo título", "6011", true, con(ficha_simple("V"), {{"cargo", "901"}, {"abono", "791"}}),
       "Cuenta de destino inválida: 901"},
      {"centro de costo con destino", "6011", true,
       con(ficha_simple("V"), {{"centroCosto", true}, {"costos", "C1"}, {"cargo", "902"}, {"abono", "791"}}),
       "El centro de costo excluye el cargo y abono automáticos"},
      {"regla en una cuenta nueva", "6012", false,
       con(ficha_simple("V"), {{"reparto", Json::array()}}),
       "Revisa la distribución en Asientos de destino antes de modificar la cuenta"},
      {"sin rubro de balance", "1012", false, con(a, {{"balance", " "}}),
       "Completa los rubros aplicables en la pestaña Formatos"},
      {"sin rubro por función", "6012", false, sin(ficha_simple("G"), "funcion"),
       "Completa los rubros aplicables en la pestaña Formatos"},
      {"sin rubro por naturaleza", "6012", false, sin(ficha_simple("V"), "naturaleza"),
       "Completa los rubros aplicables en la pestaña Formatos"},
      {"centro de costo sin rubro de costos", "6012", false, con(ficha_simple("V"), {{"centroCosto", true}}),
       "Completa los rubros aplicables en la pestaña Formatos"},
      {"centro de costo que no es booleano", "6012", false, con(ficha_simple("V"), {{"centroCosto", "sí"}}),
       "El dato \"sí\" no tiene un formato válido."},
      {"código repetido", "10", false, a, "El código de cuenta ya existe"},
      {"editar una cuenta que no existe", "1099", true, a, "La cuenta ya no existe"},
  };
  for (const auto& c : casos) EXPECT_EQ(guardar(c.codigo, c.editar, c.ficha), c.mensaje) << c.nombre;
}

TEST_F(Plan, LoQueSeAceptaYComoQueda) {
  const Json a = ficha_simple("A");
  struct Caso {
    const char* codigo;
    bool editar;
    Json ficha;
    const char* tipo;
  } casos[] = {
      {"5", false, a, "Elemento"},
      {"55", false, a, "Cuenta"},
      {"50111", false, a, "Detalle"},
      {"30", false, a, "Cuenta"},
      {"3011", false, a, "Divisionaria"},  // no parent needed here
      {"4221", true, con(a, {{"tasa", "1"}}), "Divisionaria"},
      {"4011", true, con(a, {{"tasa", "2"}, {"moneda", "USD"}}), "Divisionaria"},
      {"6011", true, sin(ficha_simple("G"), "balance"), "Divisionaria"},
      {"101", true, con(a, {{"nivel", "3"}, {"anexo", "0"}, {"documento", true}, {"area", true}}), "Subcuenta"},
      {"6011", true, con(ficha_simple("V"), {{"cargo", "902"}, {"abono", "791"}, {"otra", 1}}), "Divisionaria"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(guardar(c.codigo, c.editar, c.ficha), "ok") << c.codigo;
    for (const auto& cuenta : admin().ok("cuentas_empresa", {{"ruc", ruc}}))
      if (cuenta["cuenta"] == c.codigo) {
        EXPECT_EQ(cuenta["tipo"], c.tipo) << c.codigo;
        EXPECT_EQ(cuenta["configuracion"], c.ficha) << c.codigo;
      }
  }
  // An account of 9 to 12 digits from a file can be edited, not created here.
  auto s = superusuario();
  exigir(s.ejecutar("INSERT INTO empresa_20100000001.plan_cuentas VALUES ('1011111111', 'Larga', 'Detalle', NULL)"));
  EXPECT_EQ(guardar("1011111111", true, a), "ok");

  // A title keeps only its class and the migration's review data.
  EXPECT_EQ(guardar("20", true, con(a, {{"clase", "X"}, {"mastercont", {{"cuenta", "20"}}}})), "ok");
  EXPECT_EQ(ficha_de(ruc, "20"), Json({{"clase", "X"}, {"mastercont", {{"cuenta", "20"}}}}));
}

TEST_F(Plan, DestinosYTitulosSeProtegenEntreSi) {
  ASSERT_EQ(guardar("6011", true, con(ficha_simple("V"), {{"cargo", "902"}, {"abono", "791"}})), "ok");
  EXPECT_EQ(guardar("902", true, {{"clase", "X"}}), "La cuenta ya se usa como destino");
  EXPECT_EQ(guardar("791", true, con(ficha_simple("V"), {{"cargo", "902"}, {"abono", "6011"}})),
            "La cuenta ya se usa como destino");
  // A destination of a legacy pair that loses its use as destination may become a title.
  ASSERT_EQ(guardar("6011", true, ficha_simple("V")), "ok");
  EXPECT_EQ(guardar("902", true, {{"clase", "X"}}), "ok");
}

TEST_F(Plan, EliminarCuentas) {
  ASSERT_EQ(guardar("6011", true, con(ficha_simple("V"), {{"cargo", "902"}, {"abono", "791"}})), "ok");
  struct Caso {
    const char* codigo;
    const char* resultado;
  } casos[] = {
      {"10", "La cuenta tiene subcuentas o destinos vinculados"},
      {"101", "La cuenta tiene subcuentas o destinos vinculados"},
      {"791", "La cuenta tiene subcuentas o destinos vinculados"},
      {"1099", "La cuenta ya no existe"},
      {"1011", "null"},
      {"6011", "null"},  // its own rule does not hold it
  };
  for (const auto& c : casos) {
    auto r = admin().llamar("eliminar_cuenta", {{"ruc", ruc}, {"codigo", c.codigo}});
    EXPECT_EQ(r.ok ? r.valor : Json::parse(r.valor).get<std::string>(), c.resultado) << c.codigo;
  }
  EXPECT_EQ(admin().ok("cuentas_empresa", {{"ruc", ruc}}).size(), 19u);
}

TEST_F(Plan, LaCuentaDeCreacionExigeSuperiorYElLectorAntiguoLeeSinFichas) {
  auto guardar_cuenta = [&](const char* codigo, const char* nombre, bool editar) {
    auto r = como(admin(), "SELECT public.guardar_cuenta($1, $2, $3, $4)", ruc, codigo, nombre, editar);
    return r ? "ok" : r.error();
  };
  EXPECT_EQ(guardar_cuenta("1012", "Caja dos", false), "ok");
  EXPECT_EQ(guardar_cuenta("1012", "Caja dos", false), "El código de cuenta ya existe");
  EXPECT_EQ(guardar_cuenta("3011", "Sin superior", false), "Registra primero la cuenta superior 301");
  EXPECT_EQ(guardar_cuenta("1", "Uno", false), "Ingresa un código de 2 a 12 dígitos y una descripción");
  EXPECT_EQ(guardar_cuenta("1012", " Caja segunda ", true), "ok");
  EXPECT_EQ(guardar_cuenta("1099", "Nada", true), "La cuenta no existe");

  auto r = exigir(como(admin(), "SELECT string_agg(cuenta || ':' || tipo, ',') FROM public.cuentas_empresa($1)", ruc));
  EXPECT_TRUE(std::string(r.texto(0, 0)).starts_with("10:Cuenta,101:Subcuenta,1011:Divisionaria,1012:Divisionaria,20:"))
      << r.texto(0, 0);
  auto asistente = estacion("ana", "asistente");
  EXPECT_EQ(como(*asistente, "SELECT * FROM public.cuentas_empresa($1)", ruc).error(), "Sin acceso a esta empresa");
}

TEST_F(Plan, DosPuestosEditanUnaCuentaYElSegundoEstaDesactualizado) {
  auto otro = estacion("admin", "administrador");
  ASSERT_EQ(guardar("6011", true, ficha_simple("V")), "ok");
  const Json leida = ficha_de(ruc, "6011");  // what both screens show
  const Json anterior = {{"modo", "asiento"}, {"filas", Json::array()}};
  const Json regla = {{"modo", "asiento"},
                      {"filas", Json::parse(R"([{"cargo":"902","abono":"791","puntos":10000,"centro":""}])")}};
  admin().ok("guardar_destinos", {{"ruc", ruc}, {"origen", "6011"}, {"anterior", anterior}, {"regla", regla}});

  Json otra_regla = regla;
  otra_regla["modo"] = "mensual";
  EXPECT_EQ(mensaje(*otro, "guardar_destinos", {{"ruc", ruc}, {"origen", "6011"}, {"anterior", anterior},
                                                {"regla", otra_regla}}),
            "La cuenta o su regla cambió. Actualiza antes de guardar");
  auto r = guardar_ficha(*otro, ruc, "6011", true, con(leida, {{"funcion", "F1"}}));
  EXPECT_EQ(r.valor, R"("Revisa la distribución en Asientos de destino antes de modificar la cuenta")");
  EXPECT_EQ(ficha_de(ruc, "6011")["modoDestino"], "asiento");

  // Sent back as stored, the rule passes; with it, the account may not turn automatic.
  const Json actual = ficha_de(ruc, "6011");
  EXPECT_TRUE(guardar_ficha(*otro, ruc, "6011", true, con(actual, {{"funcion", "F1"}})).ok);
  EXPECT_EQ(guardar("6011", true, con(ficha_de(ruc, "6011"), {{"registro", "A"}})),
            "Revisa la distribución en Asientos de destino antes de modificar la cuenta");
}

}  // namespace
}  // namespace zulk::pruebas
