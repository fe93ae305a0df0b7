// Journals and default entry templates created with every company, their functions as
// the logged-in user calls them, and what a server start repairs and completes.
#include "empresas/entorno_empresas.hpp"

namespace zulk::pruebas {
namespace {

// Every test starts with company 20100000001 already created. The helpers reach the database by
// two routes: lista, subdiario and guardar call the public functions as the administrator, so
// permissions and checks apply, while plantilla reads its table directly.
class Subdiarios : public PruebaEmpresas {
 protected:
  void SetUp() override {
    PruebaEmpresas::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check crear
    // would run on a half-built environment.
    if (HasFatalFailure()) return;
    crear("20100000001");
  }
  Json lista(const std::string& ruc = "20100000001") {
    return Json::parse(exigir(como(admin(), "SELECT public.listar_subdiarios($1)", ruc)).texto(0, 0));
  }
  // Reads the list again on each call, so the version it returns is the current one. An unknown
  // code gives JSON null, which lets a test check that a journal is gone.
  Json subdiario(const std::string& codigo) {
    for (const auto& s : lista())
      if (s["codigo"] == codigo) return s;
    return nullptr;
  }
  // Flattens success and failure into one string, so a table of cases can compare either with the
  // same line.
  std::string guardar(Json datos) {
    auto r = como(admin(), "SELECT public.guardar_subdiario('20100000001', $1)", db::Param::jsonb(datos.dump()));
    return r ? "ok" : r.error();
  }
  Json plantilla(const std::string& codigo) {
    return Json::parse(uno("SELECT to_jsonb(p) - 'version' - 'ruc' FROM public.plantillas_asiento p "
                           "WHERE ruc = '20100000001' AND codigo = $1",
                           codigo));
  }
  // Runs the program's own scripts over the existing database, as a server start does. It needs
  // the superuser, and a failure in either preparing or installing them stops the test.
  void reinstalar() {
    auto c = superusuario();
    exigir(db::instalar_esquema(c, exigir(db::preparar_guiones(db::guiones_del_programa()))));
  }
};

TEST_F(Subdiarios, UnaEmpresaNuevaTieneLosVeinte) {
  const Json l = lista();
  ASSERT_EQ(l.size(), 20u);
  // Joining the codes checks order, absence and duplicates in one comparison. Each code adds a
  // space, hence the one at the end of the expected text.
  std::string codigos;
  for (const auto& s : l) {
    codigos += s["codigo"].get<std::string>() + " ";
    EXPECT_EQ(s["activo"], true);
    EXPECT_EQ(s["movimientos"], false);
  }
  EXPECT_EQ(codigos, "00 01 02 03 04 05 06 10 11 12 15 20 21 30 31 40 50 56 90 99 ");
  EXPECT_EQ(subdiario("00")["clave"], "Apertura");
  EXPECT_EQ(subdiario("05")["clave"], "Ventas");
  EXPECT_EQ(subdiario("11")["clave"], "Compras");
  EXPECT_EQ(subdiario("50")["clave"], "General");
  EXPECT_EQ(subdiario("06")["nombre"], "Ventas de exportación");
  // 12 sales and 17 purchase templates make up the 29 that LasPlantillasPredeterminadas counts, so
  // no other journal has a default template linked to it.
  EXPECT_EQ(subdiario("05")["plantillas"], 12);
  EXPECT_EQ(subdiario("11")["plantillas"], 17);
  // Four of the twenty keys are fixed words, which leaves 16 generated ones, and DISTINCT shows
  // that they don't repeat. The query has no company filter, so the number holds only while this
  // is the sole company.
  EXPECT_EQ(uno("SELECT count(DISTINCT clave) FROM public.subdiarios WHERE clave ~ '^[0-9a-f-]{36}$'"), "16");
  auto asistente = estacion("ana", "asistente");
  EXPECT_EQ(como(*asistente, "SELECT public.listar_subdiarios('20100000001')").error(), "Sin acceso a esta empresa");
}

TEST_F(Subdiarios, GuardarCrearEditarYEliminar) {
  // The spaces and the lower case are deliberate: " 7a " must be stored as "7A", and the name must
  // lose its outer spaces.
  EXPECT_EQ(guardar({{"codigo", " 7a "}, {"nombre", " Caja chica "}, {"activo", true}}), "ok");
  const Json nuevo = subdiario("7A");
  ASSERT_TRUE(nuevo.is_object());
  EXPECT_EQ(nuevo["nombre"], "Caja chica");
  // These copies are taken before the cases run, and their versions are what the later edits send
  // back.
  const Json caja = subdiario("01");
  const Json ventas = subdiario("05");
  // Starts from a journal as it was read and overwrites just the given fields, so a case states
  // only what makes it different. The state is set to active, not copied from the journal.
  auto edicion = [](const Json& s, Json cambios) {
    Json d = {{"clave", s["clave"]}, {"version", s["version"]}, {"codigo", s["codigo"]}, {"nombre", s["nombre"]},
              {"activo", true}};
    d.update(cambios);
    return d;
  };
  // The cases share one database and run in order. "versión vieja" sends the version of another
  // journal, and "eliminar sin clave" sends no key at all; both must end in the same conflict
  // message.
  struct Caso {
    const char* nombre;
    Json datos;
    const char* resultado;
  } casos[] = {
      {"código de un carácter", {{"codigo", "7"}, {"nombre", "X"}, {"activo", true}},
       "Revisa el código, el nombre y el estado del subdiario"},
      {"código de cinco", {{"codigo", "ABCDE"}, {"nombre", "X"}, {"activo", true}},
       "Revisa el código, el nombre y el estado del subdiario"},
      {"código con guion", {{"codigo", "A-1"}, {"nombre", "X"}, {"activo", true}},
       "Revisa el código, el nombre y el estado del subdiario"},
      {"sin estado", {{"codigo", "77"}, {"nombre", "X"}}, "Revisa el código, el nombre y el estado del subdiario"},
      {"código repetido", {{"codigo", "01"}, {"nombre", "X"}, {"activo", true}},
       "El código de subdiario ya existe en esta empresa"},
      {"versión vieja", edicion(caja, {{"version", nuevo["version"]}}),
       "El subdiario cambió en otro puesto. Actualiza la lista."},
      {"eliminar sin clave", {{"eliminar", true}}, "El subdiario cambió en otro puesto. Actualiza la lista."},
      {"desactivar uno con plantillas", edicion(ventas, {{"activo", false}}),
       "Cambia primero el subdiario en las plantillas vinculadas"},
      {"eliminar uno con plantillas", edicion(ventas, {{"eliminar", true}}),
       "Cambia primero el subdiario en las plantillas vinculadas"},
      {"renombrar", edicion(caja, {{"nombre", "Caja general"}, {"codigo", "c1"}}), "ok"},
      {"eliminar", edicion(nuevo, {{"eliminar", true}}), "ok"},
  };
  // A refused case must leave its row untouched: "renombrar" and "eliminar" succeed at the end
  // only because the versions of "01" and "7A" are still those read before the loop.
  for (const auto& c : casos) EXPECT_EQ(guardar(c.datos), c.resultado) << c.nombre;
  EXPECT_EQ(subdiario("C1")["nombre"], "Caja general");
  // A successful save must change the version; otherwise a second workstation holding the old one
  // could overwrite the new name.
  EXPECT_NE(subdiario("C1")["version"], caja["version"]);
  EXPECT_EQ(subdiario("7A"), nullptr);

  // The last active journal stays active.
  auto c = superusuario();
  // Done directly in the table because guardar_subdiario refuses to deactivate journals with
  // linked templates, such as "05". Journal "99" has none, so the refusal below can come only from
  // the rule about the last active one.
  exigir(c.ejecutar("UPDATE public.subdiarios SET activo = false WHERE ruc = '20100000001' AND codigo <> '99'"));
  EXPECT_EQ(guardar(edicion(subdiario("99"), {{"activo", false}})), "La empresa debe conservar al menos un subdiario activo");

  auto jefe = estacion("jorge", "jefe");
  // The data is valid, so the role is the only reason left for the refusal.
  auto r = como(*jefe, "SELECT public.guardar_subdiario('20100000001', $1)",
                db::Param::jsonb(R"({"codigo":"77","nombre":"X","activo":true})"));
  EXPECT_EQ(r.error(), "Se requiere una cuenta administradora");
}

TEST_F(Subdiarios, CopiarDeOtraEmpresa) {
  crear("20100000002");
  // Returns the number of journals copied, as text, or the error message.
  auto copiar = [&](const char* destino, const char* origen) {
    auto r = como(admin(), "SELECT public.copiar_subdiarios($1, $2)", destino, origen);
    return r ? std::string(r->texto(0, 0)) : r.error();
  };
  EXPECT_EQ(copiar("20100000002", "20100000002"), "Elige otra empresa como origen");
  // Both companies were created with the same twenty codes, so there is nothing to add.
  EXPECT_EQ(copiar("20100000002", "20100000001"), "0");
  EXPECT_EQ(guardar({{"codigo", "88"}, {"nombre", "Ajustes NIIF"}, {"activo", true}}), "ok");
  auto c = superusuario();
  // The linked templates go first, so that none is left naming a journal that no longer exists.
  exigir(c.ejecutar("DELETE FROM public.plantillas_asiento WHERE ruc = '20100000002' AND subdiario = 'Ventas'"));
  exigir(c.ejecutar("DELETE FROM public.subdiarios WHERE ruc = '20100000002' AND codigo = '05'"));
  // Only codes absent from the destination are copied: "88", which it never had, and "05", which
  // was just deleted.
  EXPECT_EQ(copiar("20100000002", "20100000001"), "2");
  // The fixed key is never copied: the copied "05" is an ordinary journal.
  EXPECT_EQ(uno("SELECT clave <> 'Ventas' FROM public.subdiarios WHERE ruc = '20100000002' AND codigo = '05'"), "t");
  EXPECT_EQ(copiar("20999999999", "20100000001"), "La empresa ya no existe");
}

TEST_F(Subdiarios, LasPlantillasPredeterminadas) {
  // The three parts are all templates, those in PEN marked as default, and the company's mark for
  // the special ones. Joining a boolean to text spells it "true", whereas a boolean selected alone
  // comes back as "t".
  EXPECT_EQ(uno("SELECT count(*) || '/' || count(*) FILTER (WHERE moneda = 'PEN' AND predeterminada) || '/' || "
                "(SELECT especiales FROM public.plantillas_instaladas WHERE ruc = '20100000001') "
                "FROM public.plantillas_asiento WHERE ruc = '20100000001'"),
            "29/29/true");
  const Json b123 = Json::parse(R"([
    {"codigo":"B1","concepto":"Total del documento","origen":"total","defecto":""},
    {"codigo":"B2","concepto":"Base gravada","origen":"base","defecto":""},
    {"codigo":"B3","concepto":"IGV / IPM","origen":"igv","defecto":""}])");
  // Fills in the fields that default templates leave empty. Whole lines are compared, so an extra
  // or missing field fails too.
  auto linea = [](const char* cuenta, const char* lado, const char* concepto, const char* formula) {
    return Json{{"cuenta", cuenta}, {"lado", lado},         {"concepto", concepto}, {"formula", formula},
                {"centroCosto", ""}, {"area", ""}, {"importe", ""}};
  };
  const Json v = plantilla("7011101");
  EXPECT_EQ(v["subdiario"], "Ventas");
  EXPECT_EQ(v["bases"], b123);
  // The formulas name the bases above and must balance: with 118 in B1, 100 in B2 and 18 in B3,
  // the debit of 118 equals the credits of 100 and 18.
  EXPECT_EQ(v["lineas"], Json({linea("1212", "debe", "Por cobrar", "B1"),
                               linea("7012", "haber", "Ventas de mercaderías con IGV", "B2"),
                               linea("40111", "haber", "IGV / IPM", "B3")}));
  EXPECT_EQ(v["reglas"], Json::parse(R"([{"libro":"RVIE","tipo":"","serie":"","ruc":"","impuesto":"con"}])"));
  const Json nc = plantilla("6011102");
  EXPECT_EQ(nc["subdiario"], "Compras");
  // A purchase credit note reverses the purchase: the payable is debited, and the purchase account
  // and the tax are credited.
  EXPECT_EQ(nc["lineas"], Json({linea("4212", "debe", "Por pagar", "B1"),
                                linea("6011", "haber", "Nota de crédito de compras con IGV", "B2"),
                                linea("40111", "haber", "IGV / IPM", "B3")}));
  EXPECT_EQ(nc["reglas"][0]["tipo"], "07");
  const Json mixta = plantilla("7011109");
  // The mixed template adds a fourth line for the exempt part. Its formula B4 refers to the fourth
  // base, index 3, and its rule list is empty.
  EXPECT_EQ(mixta["lineas"].size(), 4u);
  EXPECT_EQ(mixta["lineas"][3], linea("7012", "haber", "Exonerado", "B4"));
  EXPECT_EQ(mixta["bases"][3]["concepto"], "Exonerado");
  EXPECT_EQ(mixta["reglas"], Json::array());
  const Json sin_igv = plantilla("7011100");
  // Without tax the total is also the sale amount, so both lines use B1 and a single base is
  // enough.
  EXPECT_EQ(sin_igv["lineas"], Json({linea("1212", "debe", "Por cobrar", "B1"),
                                     linea("7012", "haber", "Ventas de mercaderías sin IGV", "B1")}));
  EXPECT_EQ(sin_igv["bases"].size(), 1u);
  EXPECT_EQ(sin_igv["reglas"][0]["impuesto"], "sin");
  EXPECT_EQ(plantilla("ESPDAM")["nombre"], "Importación de mercaderías con IGV · revisar cuentas");
  EXPECT_EQ(plantilla("ESP87V")["lineas"][0]["lado"], "haber");
}

TEST_F(Subdiarios, UnArranqueReparaYCompletaSinDevolverLoBorrado) {
  crear("20100000002");
  crear("20100000003");
  auto c = superusuario();
  // Each company is damaged in a different way, so one restart shows when missing rows are
  // restored and when they must stay deleted.
  exigir(c.ejecutar_guion(R"(
    -- A deleted default journal and a deleted default template of company 1.
    DELETE FROM public.subdiarios WHERE ruc = '20100000001' AND codigo = '99';
    DELETE FROM public.plantillas_asiento WHERE ruc = '20100000001' AND codigo = '7011101';
    -- Company 2: no journals at all, templates installed without the special ones, and a
    -- user's own ESP30.
    DELETE FROM public.plantillas_asiento WHERE ruc = '20100000002';
    DELETE FROM public.subdiarios WHERE ruc = '20100000002';
    UPDATE public.plantillas_instaladas SET especiales = false WHERE ruc = '20100000002';
    INSERT INTO public.plantillas_asiento (ruc, codigo, nombre, lineas)
      VALUES ('20100000002', 'ESP30', 'Mía', '[{}, {}]');
    -- Company 3: no mark, and no journal "Ventas" any more.
    DELETE FROM public.plantillas_asiento WHERE ruc = '20100000003';
    DELETE FROM public.plantillas_instaladas WHERE ruc = '20100000003';
    DELETE FROM public.subdiarios WHERE ruc = '20100000003' AND clave = 'Ventas';
    -- A chart from before account sheets existed.
    ALTER TABLE empresa_20100000003.plan_cuentas DROP COLUMN configuracion;
  )"));
  reinstalar();
  // A table name can't be a query parameter, so it is joined into the text; the company still goes
  // as $1.
  auto cuenta = [&](const char* tabla, const char* ruc) {
    return uno(std::string("SELECT count(*) FROM public.") + tabla + " WHERE ruc = $1", ruc);
  };
  // 20 less the deleted journal, and below 29 less the deleted template: a company that still has
  // its journals and its mark gets nothing back.
  EXPECT_EQ(cuenta("subdiarios", "20100000001"), "19");
  EXPECT_EQ(cuenta("plantillas_asiento", "20100000001"), "28");
  EXPECT_EQ(cuenta("subdiarios", "20100000002"), "20");
  // The user's ESP30 plus seven special templates added around it. The ordinary ones stay deleted
  // because the company's mark row still exists, and the user's row keeps its name.
  EXPECT_EQ(cuenta("plantillas_asiento", "20100000002"), "8");
  EXPECT_EQ(uno("SELECT nombre FROM public.plantillas_asiento WHERE ruc = '20100000002' AND codigo = 'ESP30'"), "Mía");
  EXPECT_EQ(uno("SELECT string_agg(ruc || '=' || especiales, ',' ORDER BY ruc) FROM public.plantillas_instaladas"),
            "20100000001=true,20100000002=true,20100000003=true");
  // With no mark, the full set is installed. The 12 sales templates find no "Ventas" journal, so
  // they are created without one instead of being skipped.
  EXPECT_EQ(cuenta("plantillas_asiento", "20100000003"), "29");
  EXPECT_EQ(uno("SELECT count(*) FROM public.plantillas_asiento WHERE ruc = '20100000003' AND subdiario IS NULL"),
            "12");
  EXPECT_EQ(uno("SELECT count(*) FROM information_schema.columns WHERE table_schema = 'empresa_20100000003' "
                "AND table_name = 'plan_cuentas' AND column_name = 'configuracion'"),
            "1");
}

}  // namespace
}  // namespace zulk::pruebas
