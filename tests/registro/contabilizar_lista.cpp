// The posting core with lists of requests: a list posts as the same requests posted one by
// one in list order, and a refusal is the one posting them one by one would meet first,
// carrying the request's position and leaving nothing written.
#include <vector>

#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {
namespace {

// Checks a batch call against the same requests sent singly. SetUp readies the role that calls the
// function, lista() makes the call and keeps either the numbers or the refusal, and libro() and
// cuantos() read the tables back, so a test can compare two months or a before and after.
class ContabilizarLista : public PruebaRegistro {
 protected:
  void SetUp() override {
    PruebaRegistro::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // role query and the grant would run on a fixture that is not ready.
    if (HasFatalFailure()) return;
    rol = uno("SELECT format('%I', public.zulk_role('admin'))");
    // Batch posting and the other writers call the core from the database; the test calls it
    // directly as the administrator's own role.
    auto c = superusuario();
    exigir(c.ejecutar_guion("GRANT EXECUTE ON FUNCTION public.contabilizar_lista(text, integer, integer, jsonb) TO " +
                            rol));
  }

  struct Resultado {
    bool ok;
    std::string valor;    // the numbers as a JSON array, or the message
    std::string detalle;  // of a refusal
    std::string para_el_usuario{};  // the refusal as a command answers it
  };
  Resultado lista(const Json& solicitudes, int mes = 3) {
    auto c = superusuario();
    // Changes the session's user and not just its current role, so the call runs with the
    // administrator's rights instead of a superuser's. It needs the EXECUTE granted in SetUp.
    exigir(c.ejecutar_guion("SET SESSION AUTHORIZATION " + rol));
    auto r = c.ejecutar("SELECT to_jsonb(public.contabilizar_lista($1, 2024, $2, $3::jsonb))::text", std::string(ruc),
                        mes, solicitudes.dump());
    // The raw database message and detail are kept apart from the text a command would show,
    // because the cases below expect the raw one while rechazo() gives the other.
    if (!r) return {false, r.error().mensaje, r.error().detalle, db::mensaje_de_error(r.error())};
    return {true, std::string(r->texto(0, 0)), ""};
  }

  // Every voucher of a month, journal code and number first, with its lines and history.
  Json libro(int mes) {
    // Ids and dates are left out on purpose: they differ between the two months being compared,
    // and with them the books could not be equal. A month without vouchers gives [] through the
    // coalesce, not null.
    return Json::parse(uno(
        "SELECT coalesce(jsonb_agg(jsonb_build_object('subdiario', s.codigo, 'numero', c.numero, 'glosa', c.glosa, "
        "'revision', c.revision, 'historial', (SELECT count(*) FROM public.historial_comprobantes h WHERE h.comprobante = c.id), "
        "'lineas', (SELECT jsonb_agg(jsonb_build_array(p.secuencia, p.cuenta, p.descripcion, p.anexo, p.debe, p.haber) "
        "ORDER BY p.secuencia) FROM public.partidas p WHERE p.comprobante = c.id)) ORDER BY s.codigo, c.numero), '[]') "
        "FROM public.comprobantes c JOIN public.subdiarios s ON s.ruc = c.ruc AND s.clave = c.subdiario "
        "WHERE c.ruc = $1 AND c.ejercicio = 2024 AND c.mes = $2",
        std::string(ruc), mes));
  }
  // One string with four row counts, so a single comparison shows a row left behind in any of
  // them. Exchange rates are counted because posting a voucher with a SUNAT quote can also store
  // that day's rate.
  std::string cuantos() {
    return uno("SELECT (SELECT count(*) FROM public.comprobantes) || '/' || (SELECT count(*) FROM public.partidas) || "
               "'/' || (SELECT count(*) FROM public.historial_comprobantes) || '/' || "
               "(SELECT count(*) FROM public.tipos_cambio)");
  }

  std::string rol;
};

// Requests of a month: two journals, a destination rule, a dollar voucher, an edit and a
// repeat of a voucher posted before, in that month.
std::vector<Json> mezcla(const std::string& fecha_base, std::map<std::string, std::string>& claves,
                         const std::string& editado, const std::string& repetido, const Json& original) {
  // Keeps the first eight characters, so "2024-03-01" becomes "2024-03-" and each request appends
  // its own day.
  const std::string mes = fecha_base.substr(0, 8);
  Json dolares = solicitud(nuevo_id(), mes + "12", claves["02"],
                           {linea("1041", "10.00", "0.00"), linea("1212", "0.00", "10.00")}, "Cobro en dólares");
  dolares["monedaOperacion"] = "USD";
  dolares["tipoCambio"] = "3.5";
  dolares["modalidadCambio"] = "venta";
  dolares["fuenteCambio"] = "SUNAT";
  // Must agree with the row the test inserts in cotizaciones_sunat for day 12 of that month, 3.4
  // and 3.5. Change one and the other has to follow.
  dolares["cotizacionDia"] = {{"fecha", mes + "12"}, {"compra", "3.4"}, {"venta", "3.5"}, {"fuente", "SUNAT"}};
  Json destino = solicitud(nuevo_id(), mes + "14", claves["01"],
                           {linea("6011", "100.00", "0.00"), linea("4212", "0.00", "100.00")}, "Compra con destino");
  destino["destinos"] = par(1, "6011", "901", "791", 10000, "100.00", true);
  Json edicion = original;
  edicion["id"] = editado;
  edicion["revisionAnterior"] = 1;
  edicion["glosa"] = "Compra corregida";
  edicion["lineas"] = {linea("1041", "70.00", "0.00"), linea("7011", "0.00", "70.00")};
  // The same content under the id of the second voucher already posted. It is a pure repeat, so it
  // must give back that voucher's number and add nothing.
  Json repeticion = original;
  repeticion["id"] = repetido;
  return {solicitud(nuevo_id(), mes + "01", claves["01"], {linea("1041", "5.00", "0.00"), linea("7011", "0.00", "5.00")}),
          dolares,
          destino,
          edicion,
          solicitud(nuevo_id(), mes + "20", claves["01"],
                    {linea("1041", "1.00", "0.00"), linea("4011", "0.00", "0.50"), linea("7011", "0.00", "0.50")}),
          repeticion};
}

TEST_F(ContabilizarLista, UnaListaQuedaComoUnoPorUno) {
  hoja("6011", {{"clase", "V"}, {"cargo", "901"}, {"abono", "791"}});
  // The dollar vouchers carry SUNAT's published quote of their day.
  exigir(superusuario().ejecutar("INSERT INTO public.cotizaciones_sunat (fecha, compra, venta) "
                                 "VALUES ('2024-02-12', 3.4, 3.5), ('2024-03-12', 3.4, 3.5)"));
  // In each month, two vouchers posted first: one to edit, one to repeat.
  auto previos = [&](int mes) {
    // Both months start from the same two vouchers with numbers 1 and 2. Without equal starting
    // points the numbers and books compared below could differ for reasons unrelated to the list.
    const Json original = solicitud(nuevo_id(), "2024-0" + std::to_string(mes) + "-05", claves["01"],
                                    {linea("1041", "60.00", "0.00"), linea("7011", "0.00", "60.00")});
    Json otro = original;
    otro["id"] = nuevo_id();
    EXPECT_EQ(numero(original, mes), 1);
    EXPECT_EQ(numero(otro, mes), 2);
    return std::pair{original, otro["id"].get<std::string>()};
  };
  const auto [original2, otro2] = previos(2);
  const auto [original3, otro3] = previos(3);

  std::vector<int> uno_por_uno;
  for (const Json& s : mezcla("2024-03-01", claves, original3["id"], otro3, original3)) uno_por_uno.push_back(numero(s));
  Json de_una = Json::array();
  for (const Json& s : mezcla("2024-02-01", claves, original2["id"], otro2, original2)) de_una.push_back(s);
  const Resultado r = lista(de_una, 2);
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(Json::parse(r.valor), Json(uno_por_uno));
  EXPECT_EQ(libro(2), libro(3));
  // Equal books alone would also pass if both months lacked the same vouchers. The list has six
  // requests, but the edit and the repeat create no voucher, which leaves four.
  EXPECT_EQ(libro(2).size(), 6u);  // two before, four new
}

TEST_F(ContabilizarLista, LaPrimeraSolicitudRechazadaDetieneTodo) {
  const std::string d = claves["01"];
  auto buena = [&](const std::string& glosa = "Venta") {
    return solicitud(nuevo_id(), "2024-03-10", d, {linea("1041", "8.00", "0.00"), linea("7011", "0.00", "8.00")}, glosa);
  };
  // Posted and then deleted, so its id is already spent when the list sends it again. This happens
  // before the counts are taken, so it belongs to the baseline.
  const Json borrada = buena();
  ASSERT_EQ(numero(borrada), 1);
  admin().ok("eliminar_comprobante",
             {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}, {"id", borrada["id"]}, {"revision", 1}});
  exigir(superusuario().ejecutar("UPDATE public.subdiarios SET activo = false WHERE ruc = $1 AND codigo = '99'",
                                 std::string(ruc)));
  Json cuenta_mala = buena();
  cuenta_mala["lineas"][1]["cuenta"] = "7999";
  Json diario_inactivo = buena();
  diario_inactivo["subdiario"] = claves["99"];
  Json fuera_del_mes = buena();
  fuera_del_mes["fecha"] = "2024-04-01";
  // Two requests with one id and different text. An identical repeat in a list is accepted, as the
  // next test shows, so the changed glosa is what causes the refusal.
  Json misma_id = buena();
  Json misma_id_cambiada = misma_id;
  misma_id_cambiada["glosa"] = "Otra";
  Json id_mala = buena();
  id_mala["id"] = "x";
  Json con_amarre = buena();
  con_amarre["amarre"] = {{"tipo", "completo"}};
  Json reservada = buena();
  // Even an empty array is refused: the presence of the key is enough.
  reservada["historialDestinos"] = Json::array();
  struct Caso {
    const char* nombre;
    Json solicitudes;
    const char* mensaje;
    // Counted from 1. In the first case request 2 has a bad account and request 3 an inactive
    // journal. Checking all headers before any lines would report 3, whereas posting one by one
    // stops at 2.
    int posicion;
  } casos[] = {
      {"línea antes que cabecera de una solicitud posterior", {buena(), cuenta_mala, diario_inactivo},
       "Cuenta inexistente en la línea 2", 2},
      {"cabecera inactiva", {buena(), diario_inactivo, cuenta_mala}, "Elige un subdiario activo de la empresa", 2},
      {"regla de la tabla al escribir, antes que la cabecera siguiente", {buena(), buena(), fuera_del_mes, diario_inactivo},
       "new row for relation \"comprobantes\" violates check constraint \"comprobantes_fecha_periodo\"", 3},
      {"lápida", {buena(), borrada}, "Este comprobante fue eliminado. Crea un nuevo asiento", 2},
      {"misma id cambiada en la lista", {buena(), misma_id, buena(), misma_id_cambiada},
       "Identificador de comprobante en uso", 4},
      {"id ilegible", {buena(), id_mala}, "invalid input syntax for type uuid: \"x\"", 2},
      {"id ilegible primero", {id_mala, buena()}, "invalid input syntax for type uuid: \"x\"", 1},
      {"amarre sin líneas de destino", {buena(), buena(), con_amarre},
       "Cambió el amarre o la regla. Actualiza y vuelve a revisar el destino", 3},
      {"metadatos reservados", {buena(), reservada}, "Metadatos de destino reservados", 2},
  };
  const std::string antes = cuantos();
  for (const auto& c : casos) {
    const Resultado r = lista(c.solicitudes);
    EXPECT_FALSE(r.ok) << c.nombre;
    EXPECT_EQ(r.valor, c.mensaje) << c.nombre;
    EXPECT_EQ(r.detalle, "solicitud " + std::to_string(c.posicion)) << c.nombre;
    EXPECT_EQ(cuantos(), antes) << c.nombre;
    // Posted alone, the request at that position gives the same message.
    if (c.posicion == 1) {
      // Only a refusal at position 1 is repeated alone, since it has no earlier requests that
      // could influence it. The comparison uses the user's text because rechazo() goes through the
      // command.
      EXPECT_EQ(rechazo(c.solicitudes[0]), r.para_el_usuario) << c.nombre;
    }
  }
}

TEST_F(ContabilizarLista, UnaSolicitudRepetidaVeLaAnterior) {
  const Json a = solicitud(nuevo_id(), "2024-03-03", claves["02"], {linea("1041", "3.00", "0.00"), linea("7011", "0.00", "3.00")});
  const Json b = solicitud(nuevo_id(), "2024-03-04", claves["02"], {linea("1041", "4.00", "0.00"), linea("7011", "0.00", "4.00")});
  // The braces build a JSON array of four objects. The third and fourth requests repeat ones that
  // the same call has just posted, so the list must see its own earlier work.
  const Resultado r = lista({a, b, a, b});
  ASSERT_TRUE(r.ok) << r.valor;
  // Compares text, so it depends on jsonb printing a space after each comma.
  EXPECT_EQ(r.valor, "[1, 2, 1, 2]");
  EXPECT_EQ(uno("SELECT count(*) FROM public.comprobantes"), "2");
}

}  // namespace
}  // namespace zulk::pruebas
