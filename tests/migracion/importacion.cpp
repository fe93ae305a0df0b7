// The confirmed import through the dispatcher on the real database, with the schema's
// triggers on: a company made from a copy in one transaction, its pending cases kept with
// their months, and every refusal leaving nothing of the company behind.
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "comun/textos_guardados.hpp"
#include "empresas/entorno_empresas.hpp"
#include "migracion/ayudas.hpp"

namespace zulk::pruebas {
namespace {

// The small copy without its pending voucher and with balanced vouchers of the general
// journal in March, `n` vouchers in all.
CopiaPrueba copia_de(std::size_t n, const std::string& ruc) {
  // Two vouchers of the small copy survive the erase below, which is why the loop starts at 2: for
  // n = 300 it adds D2 to D299, with entry numbers 3 to 300, and the copy holds 300. An n below 2
  // still gives two.
  CopiaPrueba c = copia_pequena();
  c.empresas[0].ruc = ruc;
  auto& a = c.empresas[0].ejercicios[0];
  a.cabeceras.erase(a.cabeceras.begin() + 1);  // no pending voucher
  // The lines of V2 have to go with its header. Lines left without one make the reader raise the
  // blocking finding "Partidas sin cabecera", and the import would be refused.
  std::erase_if(a.lineas, [](const LineaPrueba& l) { return l.codigo == "V2"; });
  for (std::size_t i = 2; i < n; ++i) {
    const std::string codigo = "D" + std::to_string(i);
    a.cabeceras.push_back({.codigo = codigo, .tarea = "DIA", .asiento = std::to_string(i + 1), .mes = "3",
                           .docfecha = "20240315"});
    // Each added voucher balances at 1.25: the first line names no side and counts as debit, the
    // second is marked H and counts as credit.
    a.lineas.push_back({.codigo = codigo, .cuenta = "1011", .sol = "1.25"});
    a.lineas.push_back({.codigo = codigo, .cuenta = "7011", .sol = "1.25", .dh = "H"});
  }
  return c;
}

// Fixture for a whole import. usar writes a copy to disk, revisar previews it and returns its
// fingerprint, and confirmar sends that fingerprint back with the typed RUC and the chosen mode;
// restos then tells what reached the database. ruc and copia are the shared state: pedido reads
// both at each call, so a test sets them before revisar and keeps them unchanged until it
// confirms.
class Importacion : public PruebaEmpresas {
 protected:
  // The counter gives each copy a folder of its own (1, 2, ...), so a second call in one test does
  // not mix its files with the first one's. From then on pedido points to the newest copy.
  void usar(const CopiaPrueba& c) { copia = escribir_copia(carpeta.ruta / std::to_string(++copias), c); }

  Json pedido(std::vector<int> anios = {2024}) {
    return {{"sistema", "mastercont"},
            {"carpetas", {{"Data", copia.data.string()}, {"Work~", copia.work.string()}}},
            {"ruc", ruc},
            {"ejercicios", std::move(anios)}};
  }

  // Runs one command through a dispatcher made for this call and blocks until its reply is in. The
  // checks are EXPECT and not ASSERT because ASSERT cannot be used in a function that returns a
  // value.
  std::shared_ptr<RespuestaGrabada> llamar_con_avance(Equipo& e, const std::string& comando, Json argumentos) {
    AppFalsa app;
    comandos::Despachador d(comandos::tabla_de_comandos(), app, e.estado);
    auto r = std::make_shared<RespuestaGrabada>();
    argumentos["avance"] = "__CHANNEL__:3";
    EXPECT_TRUE(d.despachar(comandos::Llamada{comando, "main", std::move(argumentos), "", {}, r}));
    EXPECT_TRUE(r->esperar());
    // The dispatcher was given app, a local of this function, so it is stopped once the reply is
    // in and before either goes out of scope.
    d.detener();
    return r;
  }

  // The preview's fingerprint, as the page keeps it.
  std::string revisar() {
    const auto r = llamar_con_avance(admin(), "revisar_migracion", {{"pedido", pedido()}});
    EXPECT_TRUE(r->ok) << r->valor;
    // If the preview failed, valor is a plain JSON string and this lookup throws, so the test ends
    // here although the check above is not fatal.
    return Json::parse(r->valor)["huella"].get<std::string>();
  }

  static Json aceptando() { return {{"modo", "observaciones"}, {"acepto", true}}; }

  // An empty confirmacion is replaced by the current RUC, so this helper cannot send an empty one.
  // A null e means the administrator's station.
  std::shared_ptr<RespuestaGrabada> confirmar(const std::string& huella, Json modalidad = aceptando(),
                                              std::string confirmacion = "", Equipo* e = nullptr) {
    if (confirmacion.empty()) confirmacion = ruc;
    return llamar_con_avance(e ? *e : admin(), "confirmar_migracion",
                             {{"pedido", pedido()}, {"huella", huella}, {"confirmacion", confirmacion},
                              {"modalidad", std::move(modalidad)}});
  }
  std::string rechazo(const std::string& huella, Json modalidad = aceptando(), std::string confirmacion = "") {
    if (confirmacion.empty()) confirmacion = ruc;
    const auto r = confirmar(huella, std::move(modalidad), confirmacion);
    EXPECT_FALSE(r->ok) << "imported";
    // A refusal arrives as a JSON string, and parsing it removes the quotes and escapes. After an
    // unexpected import valor would hold an object, and get would throw instead of returning a
    // message.
    return Json::parse(r->valor).get<std::string>();
  }

  // What of the company is in the database: "company schema periods vouchers cases".
  std::string restos() {
    // "0 false 0 0 0" means that nothing exists, and "1 true 12 2 1" one company with its schema,
    // twelve periods, two vouchers and one period with pending cases. The last figure counts
    // periods, not cases. to_regnamespace gives NULL for a schema that does not exist, where a
    // cast would raise an error.
    return uno("SELECT (SELECT count(*) FROM public.empresas WHERE ruc = $1) || ' ' || "
               "(to_regnamespace('empresa_' || $1) IS NOT NULL) || ' ' || "
               "(SELECT count(*) FROM public.periodos WHERE ruc = $1) || ' ' || "
               "(SELECT count(*) FROM public.comprobantes WHERE ruc = $1) || ' ' || "
               "(SELECT count(*) FROM public.periodos WHERE ruc = $1 AND migracion IS NOT NULL)",
               std::string(ruc));
  }

  // pedido asks for this RUC and restos looks for it, so the copy in use must contain it. It is
  // not constant because the test of the chunks imports two companies.
  std::string ruc = "20100070970";
  CarpetaTemporal carpeta;
  CarpetasCopia copia;
  int copias = 0;
};

// The refusals come first and share one look at the database, which must still be empty of the
// company. The same fingerprint then imports it, which also shows that a refused attempt does not
// use the fingerprint up.
TEST_F(Importacion, CreaLaEmpresaConSusPendientes) {
  CopiaPrueba c = copia_pequena();
  auto& plan = c.empresas[0].ejercicios[0].plan;
  // With 1011, already in the small copy's chart, these give one account for each length from one
  // to five digits. The query on plan_cuentas below checks that the length decides the type: 1 is
  // Elemento, 10 Cuenta, 101 Subcuenta, 1011 Divisionaria and 10111 Detalle.
  plan.insert(plan.begin(), {{.codigo = "1", .nombre = "Activo"}, {.codigo = "10", .nombre = "Efectivo"},
                             {.codigo = "101", .nombre = "Caja"}, {.codigo = "10111", .nombre = "Caja central"}});
  // An empty address must be stored as NULL. The query below needs its coalesce because a NULL
  // joined with || would turn the whole row text into NULL.
  c.empresas[0].direccion = "";
  usar(c);
  const std::string huella = revisar();

  // Voucher V2 is pending, so strict mode is refused, and so is the mode with observations while
  // acepto is false. Both get the same message.
  EXPECT_EQ(rechazo(huella, {{"modo", "estricta"}}),
            "Revisa los pendientes y acepta expresamente la importación con observaciones.");
  EXPECT_EQ(rechazo(huella, {{"modo", "observaciones"}, {"acepto", false}}),
            "Revisa los pendientes y acepta expresamente la importación con observaciones.");
  // The typed RUC is compared as it stands: one leading space is enough for a refusal.
  EXPECT_EQ(rechazo(huella, aceptando(), " 20100070970"), "Confirma el RUC y revisa la vista previa.");
  EXPECT_EQ(rechazo(""), "Confirma el RUC y revisa la vista previa.");
  EXPECT_EQ(rechazo(std::string(64, '0')), "Los datos cambiaron desde la revisión. Vuelve a analizar la copia.");
  EXPECT_EQ(restos(), "0 false 0 0 0");

  const auto r = confirmar(huella);
  ASSERT_TRUE(r->ok) << r->valor;
  // hechos is the number of vouchers already written when a stage is announced, so the import
  // stage starts at 0 of 2 and the check of the totals reports 2 of 2. V2 is not in the total,
  // being kept as a case. Stages without a count send 0 and 0.
  EXPECT_EQ(r->avances, (std::vector<std::string>{
                            R"({"etapa":"Leyendo los archivos de origen…","hechos":0,"total":0})",
                            R"({"etapa":"Comprobando cuentas, partidas y saldos…","hechos":0,"total":0})",
                            R"({"etapa":"Creando la empresa, el plan de cuentas y los períodos…","hechos":0,"total":0})",
                            R"({"etapa":"Importando asientos y partidas…","hechos":0,"total":2})",
                            R"({"etapa":"Verificando los totales del diario…","hechos":2,"total":2})",
                            R"({"etapa":"Confirmando la importación…","hechos":0,"total":0})"}));
  const Json vista = Json::parse(r->valor);
  EXPECT_EQ(vista["huella"], huella);
  EXPECT_EQ(restos(), "1 true 12 2 1");
  EXPECT_EQ(uno("SELECT razon_social || '|' || coalesce(domicilio, 'null') || '|' || ejercicio_inicial || '|' || moneda "
                "FROM public.empresas WHERE ruc = $1",
                std::string(ruc)),
            "Comercial Ñandú S.A.C.|null|2024|PEN");
  EXPECT_EQ(uno("SELECT string_agg(codigo || ' ' || tipo, ', ' ORDER BY codigo) FROM empresa_20100070970.plan_cuentas "
                "WHERE codigo IN ('1', '10', '101', '1011', '10111')"),
            "1 Elemento, 10 Cuenta, 101 Subcuenta, 1011 Divisionaria, 10111 Detalle");

  // The case keeps the source entry; the month it belongs to cannot be closed.
  EXPECT_EQ(uno("SELECT mes || ' ' || (migracion ->> 'huella' = $2) || ' ' || (migracion ->> 'modalidad') || ' ' || "
                "(migracion ->> 'responsable') || ' ' || (migracion #>> '{casos,0,original,origen,codigo}') || ' ' || "
                "jsonb_array_length(migracion -> 'casos') FROM public.periodos WHERE ruc = $1 AND migracion IS NOT NULL",
                std::string(ruc), huella),
            "3 true observaciones " + uno("SELECT nombre_completo FROM public.usuarios_sistema WHERE username = 'admin'") +
                " V2 1");
  // Sent straight to the table and not through a command, so the refusal has to come from the
  // database itself.
  auto cierre = superusuario().ejecutar("UPDATE public.periodos SET cerrado_sire = true WHERE ruc = $1 AND mes = 3",
                                        std::string(ruc));
  // Fatal on purpose: the next line reads the error, which exists only if the update failed.
  ASSERT_FALSE(cierre);
  EXPECT_EQ(db::mensaje_de_error(cierre.error()), "Regulariza los pendientes de migración antes de cerrar el período");

  // Every voucher carries the mark and its journal; the month totals read back as the preview's.
  EXPECT_EQ(uno("SELECT count(*) FILTER (WHERE solicitud -> 'migracion' = jsonb_build_object('sistema', 'mastercont', "
                "'huella', $2::text)) || ' ' || string_agg(DISTINCT subdiario, ',') FROM public.comprobantes WHERE ruc = $1",
                std::string(ruc), huella),
            "2 MCI,MCV");
  // Each line takes its account's name as description, quotes included, and all three carry the
  // third party of the sale's header.
  EXPECT_EQ(uno("SELECT string_agg(descripcion || '/' || coalesce(anexo, '-'), ', ' ORDER BY secuencia) "
                "FROM public.partidas p JOIN public.comprobantes c ON c.id = p.comprobante WHERE c.ruc = $1 AND c.mes = 3",
                std::string(ruc)),
            "Facturas por cobrar/20600000002, Ventas \"mercadería\"/20600000002, IGV/20600000002");
  // The sale's common document names its third party, as public.sustento_mastercont derives
  // it again from the stored request.
  EXPECT_EQ(uno("SELECT string_agg(concat_ws(' ', solicitud #>> '{documentoComun,rucTercero}', "
                "solicitud #>> '{documentoComun,razonSocial}', "
                "(solicitud = public.sustento_mastercont(ruc, solicitud - 'documentoComun'))::text), ', ') "
                "FROM public.comprobantes WHERE ruc = $1 AND solicitud ? 'documentoComun'",
                std::string(ruc)),
            "20600000002 Cliente Ñandú S.A. true");
  // The totals are read back through the trial balance command, not from the import's own reply. A
  // key such as 2024-03 has its month after five characters, so substr(5) gives "03" and stoi
  // gives 3.
  for (const auto& [mes, totales] : vista["meses"].items()) {
    const Json b = admin().ok("balance_comprobacion", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", std::stoi(mes.substr(5))}});
    EXPECT_EQ(b["totales"]["debe"], totales["debe"]) << mes;
    EXPECT_EQ(b["totales"]["haber"], totales["haber"]) << mes;
  }
  EXPECT_EQ(uno("SELECT string_agg(codigo, ',' ORDER BY codigo) FROM public.plantillas_asiento WHERE ruc = $1 AND "
                "codigo LIKE 'MC-%'",
                std::string(ruc)),
            "MC-VTA18");
  EXPECT_EQ(uno("SELECT count(*) FROM public.terceros WHERE ruc = $1 AND codigo = numero", std::string(ruc)), "1");
  EXPECT_EQ(uno("SELECT count(*) FROM public.periodos WHERE ruc = $1 AND referencia_financiera IS NOT NULL",
                std::string(ruc)),
            "1");

  // The tray offers the case; a second confirmation finds the company there.
  EXPECT_EQ(admin().ok("bandeja_migracion").size(), 1u);
  // The copy has not changed and the fingerprint still matches, so what stops this attempt is the
  // company's existence. The counts after it must be those of the first import.
  EXPECT_EQ(rechazo(huella), "El RUC ya existe en Zulk. No se reemplazó ningún dato.");
  EXPECT_EQ(restos(), "1 true 12 2 1");
}

// Progress is announced before each chunk, so 300 vouchers give a single report at 0, while 301
// give one at 0 and one at 300 for the last voucher. The two sizes pin the limit from both sides.
TEST_F(Importacion, LosAsientosVanEnTramosDeTrescientos) {
  struct Caso {
    std::size_t asientos;
    std::vector<std::uint64_t> hechos;
  };
  for (const Caso& caso : {Caso{300, {0}}, Caso{301, {0, 300}}}) {
    // The first company stays in the database during the second round, so each round needs its own
    // RUC. It is set before usar because copia_de, pedido and the queries all read it.
    ruc = caso.asientos == 300 ? "20100070970" : "20100070971";
    usar(copia_de(caso.asientos, ruc));
    const std::string huella = revisar();
    // Strict mode is accepted here because copia_de took out the pending voucher, hence also the
    // final 0 in restos.
    const auto r = confirmar(huella, {{"modo", "estricta"}});
    ASSERT_TRUE(r->ok) << r->valor << " " << Json::parse(r->valor).dump();
    std::vector<std::uint64_t> hechos;
    for (const auto& a : r->avances) {
      const Json j = Json::parse(a);
      if (j["etapa"] == "Importando asientos y partidas…") {
        hechos.push_back(j["hechos"]);
        EXPECT_EQ(j["total"], caso.asientos);
      }
    }
    EXPECT_EQ(hechos, (std::vector<std::uint64_t>(caso.hechos)));
    EXPECT_EQ(restos(), "1 true 12 " + std::to_string(caso.asientos) + " 0");
    // Each chunk writes its vouchers' journal texts, the same as made from the stored rows;
    // the sale whose document comes from its header has none, being written at each read.
    EXPECT_EQ(uno(sql_textos_distintos), "0/0");
    // One row for each voucher except the sale: 299 for 300 vouchers and 300 for 301.
    EXPECT_EQ(uno("SELECT count(*) FROM zulk_derivados.lineas_en_texto WHERE ruc = $1", ruc),
              std::to_string(caso.asientos - 1));
  }
}

// One preview serves every case, since the copy never changes. Each case alters the database so
// that the import breaks at a different step, and the whole transaction must be undone.
TEST_F(Importacion, UnFalloNoDejaNadaDeLaEmpresa) {
  usar(copia_pequena());
  const std::string huella = revisar();
  const std::string base_datos =
      "No se pudo completar la operación en PostgreSQL. Comprueba si la empresa ya existe y actualiza la lista.";
  struct Caso {
    const char* nombre;
    const char* preparar;
    const char* deshacer;
    std::string mensaje;
  };
  // A BEFORE trigger that returns NULL makes PostgreSQL skip the row without an error, and a CASE
  // with no ELSE returns NULL. The import therefore has to notice the lost rows itself. ENABLE
  // ALWAYS makes a trigger fire even in a session whose session_replication_role is replica, where
  // an ordinary one stays silent.
  const std::vector<Caso> casos = {
      {"esquema sobrante", "CREATE SCHEMA empresa_20100070970", "DROP SCHEMA empresa_20100070970", base_datos},
      // A month total that differs from the preview's: one cent more on every debit.
      {"totales distintos",
       "CREATE FUNCTION public.centimo_de_mas() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
       "IF NEW.debe > 0 THEN NEW.debe := NEW.debe + 0.01; END IF; RETURN NEW; END $$;"
       "CREATE TRIGGER centimo_de_mas BEFORE INSERT ON public.partidas FOR EACH ROW "
       "EXECUTE FUNCTION public.centimo_de_mas();"
       "ALTER TABLE public.partidas ENABLE ALWAYS TRIGGER centimo_de_mas",
       "DROP TRIGGER centimo_de_mas ON public.partidas; DROP FUNCTION public.centimo_de_mas()",
       "Los totales del diario no coinciden con la vista previa. Se canceló la carga."},
      // A case whose period does not take it, as for a month outside the selected years.
      {"pendiente sin período",
       "CREATE FUNCTION public.sin_casos() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
       "RETURN CASE WHEN NEW.migracion IS NULL THEN NEW END; END $$;"
       "CREATE TRIGGER sin_casos BEFORE UPDATE ON public.periodos FOR EACH ROW EXECUTE FUNCTION public.sin_casos()",
       "DROP TRIGGER sin_casos ON public.periodos; DROP FUNCTION public.sin_casos()",
       "No se pudieron conservar todos los pendientes."},
      // The vouchers go in without their foreign keys: what those would refuse is still refused.
      {"anexo sin tercero",
       "CREATE FUNCTION public.sin_terceros() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$;"
       "CREATE TRIGGER sin_terceros BEFORE INSERT ON public.terceros FOR EACH ROW EXECUTE FUNCTION public.sin_terceros()",
       "DROP TRIGGER sin_terceros ON public.terceros; DROP FUNCTION public.sin_terceros()", base_datos},
      {"asiento sin período",
       "CREATE FUNCTION public.sin_enero() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
       "RETURN CASE WHEN NEW.mes <> 1 THEN NEW END; END $$;"
       "CREATE TRIGGER sin_enero BEFORE INSERT ON public.periodos FOR EACH ROW EXECUTE FUNCTION public.sin_enero()",
       "DROP TRIGGER sin_enero ON public.periodos; DROP FUNCTION public.sin_enero()", base_datos},
  };
  for (const auto& c : casos) {
    exigir(superusuario().ejecutar_guion(c.preparar));
    EXPECT_EQ(rechazo(huella), c.mensaje) << c.nombre;
    // Undone before restos is read: the first case creates the very schema that restos looks for,
    // and what one case leaves would disturb the next.
    exigir(superusuario().ejecutar_guion(c.deshacer));
    EXPECT_EQ(restos(), "0 false 0 0 0") << c.nombre;
  }

  // Another workstation creates the same RUC while the import waits on it.
  auto otra = superusuario();
  // The row is inserted but not committed, so the import's insert of the same RUC has to wait for
  // this transaction to end.
  exigir(otra.ejecutar_guion("BEGIN"));
  exigir(otra.ejecutar("INSERT INTO public.empresas (ruc, razon_social) VALUES ($1, 'Creada en otro puesto')",
                       std::string(ruc)));
  // Runs on another thread because it blocks until the COMMIT below. Asking for its result before
  // that COMMIT would wait forever.
  auto importacion = std::async(std::launch::async, [&] { return confirmar(huella); });
  // Waits until some lock request is pending, looking every 10 ms up to 500 times, about five
  // seconds. Committing at once could let the import see the company at an early check and miss
  // the wait.
  for (int i = 0; i < 500 && uno("SELECT count(*) FROM pg_locks WHERE NOT granted") == "0"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  exigir(otra.ejecutar_guion("COMMIT"));
  const auto r = importacion.get();
  EXPECT_FALSE(r->ok);
  EXPECT_EQ(Json::parse(r->valor), "El RUC ya existe en Zulk. No se reemplazó ningún dato.");
  // The other station's company keeps its name and gains no periods, so the losing import neither
  // overwrote it nor added to it.
  EXPECT_EQ(uno("SELECT razon_social FROM public.empresas WHERE ruc = $1", std::string(ruc)), "Creada en otro puesto");
  EXPECT_EQ(uno("SELECT count(*) FROM public.periodos WHERE ruc = $1", std::string(ruc)), "0");
}

TEST_F(Importacion, SoloUnAdministradorYSinBloqueos) {
  CopiaPrueba c = copia_pequena();
  // ZZZ is not a known journal, which is a blocking finding. The preview still succeeds and
  // returns a fingerprint, but accepting the observations does not lift the block.
  c.empresas[0].ejercicios[0].cabeceras.push_back({.codigo = "X1", .tarea = "ZZZ", .asiento = "9", .mes = "3"});
  usar(c);
  const std::string huella = revisar();
  EXPECT_EQ(rechazo(huella), "Hay observaciones que impiden importar la empresa.");
  auto jefe = estacion("eva", "jefe");
  // The same copy and fingerprint from a station that is not an administrator's. The answer names
  // the role and not the blocking finding, so the role is checked first.
  const auto r = confirmar(huella, aceptando(), "", jefe.get());
  EXPECT_EQ(Json::parse(r->valor), "Se requiere un administrador activo en el servidor.");
  EXPECT_EQ(restos(), "0 false 0 0 0");
}

}  // namespace
}  // namespace zulk::pruebas
