// The company restore through the dispatcher on the real database: its three modes from a
// company and a server backup, authors of this and of another server, renumbering, the
// SIRE closing of periods, and the refusals that leave everything as it was.
#include <sstream>

#include "comun/textos_guardados.hpp"
#include "db/esquema.hpp"
#include "respaldos/entorno_respaldos.hpp"
#include "respaldos/historial.hpp"

namespace zulk::pruebas {
namespace {

constexpr const char* segunda = "20100000002";

// A company's content as its company backup holds it, apart from the date.
struct Empresa {
  std::vector<std::tuple<std::string, std::string, std::uint64_t>> tablas;
  respaldos::Resumen resumen;
  bool operator==(const Empresa&) const = default;
};
// The tables whose content differs, each with both texts.
std::string diferencias(const Empresa& a, const Empresa& b) {
  std::string r;
  if (a.resumen != b.resumen) r += "summary\n";
  if (a.tablas.size() != b.tablas.size()) return r + "table count\n";
  for (std::size_t i = 0; i < a.tablas.size(); ++i)
    if (a.tablas[i] != b.tablas[i])
      r += std::get<0>(a.tablas[i]) + "\n" + std::get<1>(a.tablas[i]) + "---\n" + std::get<1>(b.tablas[i]) + "\n";
  return r;
}

class RestauracionEmpresa : public PruebaRespaldo {
 protected:
  void SetUp() override {
    PruebaRespaldo::SetUp();
    if (HasFatalFailure()) return;
    numero(compra());
    admin_id = uno("SELECT id::text FROM public.usuarios_sistema WHERE username='admin'");
  }

  // The second company with two vouchers, one of them by Ana, a tax document whose archived
  // original Ana stored, a SIRE support and its history entry, and March closed for SIRE.
  void segunda_empresa() {
    ana_id = guardar(admin(), "ana", "asistente", "clave-de-ana");
    empresa(segunda, "USD");
    for (int mes : {2, 3}) admin().ok("abrir_periodo", {{"ruc", segunda}, {"ejercicio", 2024}, {"mes", mes}});
    std::string diario;
    for (const auto& s : admin().ok("listar_subdiarios", {{"empresa", segunda}}))
      if (s["codigo"] == "01") diario = s["clave"];
    for (const char* importe : {"75.50", "20.00"})
      numero(solicitud(nuevo_id(), "2024-03-20", diario, {linea("6011", importe, "0.00"), linea("4212", "0.00", importe)}),
             3, segunda);
    auto c = superusuario();
    exigir(c.ejecutar("UPDATE public.comprobantes SET usuario=$1::uuid WHERE ruc=$2 AND glosa IS DISTINCT FROM 'x' "
                      "AND id=(SELECT id FROM public.comprobantes WHERE ruc=$2 ORDER BY numero LIMIT 1)",
                      ana_id, segunda));
    exigir(c.ejecutar_guion(R"(
      INSERT INTO public.sire_soportes (ruc, ejercicio, mes, libro, clase, origen, autor, archivos, contenido)
        VALUES ('20100000002', 2024, 3, 'RCE', 'registro', 'Archivo', 'Administrador', '[]',
                '{"documentos": [{"tipoDocumento": "01", "serieDocumento": "F001", "numeroDocumento": "7",
                                  "rucTercero": "20999999991", "total": "118.00"}], "observaciones": ["Una"]}');
      INSERT INTO public.sire_historial (ruc, ejercicio, mes, autor, usuario, accion, motivo, detalle)
        SELECT '20100000002', 2024, 3, 'Administrador', id, 'Cierre', '', jsonb_build_object('RCE', (SELECT max(id)::text FROM public.sire_soportes))
        FROM public.usuarios_sistema WHERE username = 'admin';
      INSERT INTO public.sire_revisiones (ruc, ejercicio, mes, clase, filas, motivo, autor)
        VALUES ('20100000002', 2024, 3, '621', '[{"id": "100", "sunat": "", "declarado": "1"}]', 'Revisión', 'Administrador');
      INSERT INTO public.sire_historial (ruc, ejercicio, mes, autor, usuario, accion, motivo, detalle)
        SELECT '20100000002', 2024, 3, 'Administrador', id, 'Expediente · 621', 'Revisión',
               jsonb_build_object('revision', (SELECT max(id)::text FROM public.sire_revisiones), 'filas', 1)
        FROM public.usuarios_sistema WHERE username = 'admin';
      INSERT INTO public.documentos_tributarios (ruc, ejercicio, mes, datos, origen, usuario)
        SELECT '20100000002', 2024, 3, '{"tipoDocumento": "01", "serieDocumento": "F001", "numeroDocumento": "7", "rucTercero": "20999999991"}', 'Manual', id
        FROM public.usuarios_sistema WHERE username = 'admin';)"));
    exigir(c.ejecutar("INSERT INTO public.sustentos_documento (ruc, documento, clase, nombre, original, detalle, usuario) "
                      "SELECT ruc, id, 'PDF', 'F001-7.pdf', '\\x255044462d312e340a'::bytea, '{}', $1::uuid "
                      "FROM public.documentos_tributarios WHERE ruc=$2",
                      ana_id, segunda));
    exigir(c.ejecutar("UPDATE public.periodos SET cerrado_sire = true WHERE ruc=$1 AND mes = 3", segunda));
  }

  Empresa empresa_de(const std::string& r) {
    const Contenido c = abrir_respaldo(crear_ok(r));
    Empresa e{{}, c.cabecera.resumen};
    e.resumen.fecha.clear();
    // Rows in a stable order: a table written again keeps its rows, not their places.
    for (const auto& t : c.tablas) {
      std::vector<std::string> filas;
      std::istringstream lineas(t.texto);
      for (std::string l; std::getline(lineas, l);) filas.push_back(l);
      std::sort(filas.begin(), filas.end());
      std::string texto;
      for (const auto& f : filas) texto += f + "\n";
      e.tablas.emplace_back(t.encabezado, texto, t.filas);
    }
    return e;
  }

  std::string huella(const fs::path& ruta) {
    return admin().ok("verificar_respaldo", {{"ruta", ruta.string()}, {"clave", clave_respaldo}})["huella"];
  }

  Contestacion restaurar(const fs::path& ruta, const std::string& r, const std::string& modo,
                         std::optional<std::string> actual, std::optional<std::string> confirmacion = std::nullopt,
                         std::optional<std::string> h = std::nullopt) {
    Json destino = {{"ruc", r}, {"modo", modo}};
    if (actual) destino["actual"] = *actual;
    return admin().llamar("restaurar_empresa", {{"avance", "__CHANNEL__:1"},
                                                {"ruta", ruta.string()},
                                                {"clave", clave_respaldo},
                                                {"huella", h ? *h : huella(ruta)},
                                                {"confirmacion", confirmacion ? *confirmacion : r},
                                                {"password", "clave-admin"},
                                                {"destino", destino}});
  }
  Json restaurado(const fs::path& ruta, const std::string& r, const std::string& modo,
                  std::optional<std::string> actual = std::nullopt) {
    auto c = restaurar(ruta, r, modo, std::move(actual));
    EXPECT_TRUE(c.ok) << c.valor;
    return Json::parse(c.valor);
  }
  std::string rechazo(const fs::path& ruta, const std::string& r, const std::string& modo,
                      std::optional<std::string> actual, std::optional<std::string> confirmacion = std::nullopt,
                      std::optional<std::string> h = std::nullopt) {
    auto c = restaurar(ruta, r, modo, std::move(actual), std::move(confirmacion), std::move(h));
    EXPECT_FALSE(c.ok) << c.valor;
    return Json::parse(c.valor).get<std::string>();
  }

  // Removes the second company as if it had never been: a full restore of a backup taken
  // before it existed.
  void volver_a(const fs::path& servidor) {
    auto r = admin().llamar("restaurar_respaldo", {{"ruta", servidor.string()},
                                                   {"clave", clave_respaldo},
                                                   {"huella", huella(servidor)},
                                                   {"confirmacion", "RESTAURAR"},
                                                   {"password", "clave-admin"}});
    ASSERT_TRUE(r.ok) << r.valor;
    ASSERT_TRUE(admin().entrar("admin", "clave-admin").is_object());
  }

  std::string texto(const Empresa& e, const std::string& tabla) {
    for (const auto& [h, t, n] : e.tablas)
      if (h.starts_with(tabla + "(")) return t;
    return "(none)";
  }

  // Whether the newest entry of that action has that outcome.
  bool anotado(const std::string& accion, bool correcto) {
    const auto historial = respaldos::leer_historial_respaldos(admin().carpeta()).value();
    for (const auto& e : historial)
      if (e.accion == accion) return e.correcto == correcto;
    return false;
  }

  std::string admin_id, ana_id;
};

TEST_F(RestauracionEmpresa, RecuperarDeUnRespaldoDeEmpresaTraeSusDatosSusAutoresYSusCierres) {
  const fs::path sin_ella = crear_ok();
  segunda_empresa();
  const fs::path archivo = crear_ok(segunda);
  const Empresa original = empresa_de(segunda);
  volver_a(sin_ella);
  ASSERT_EQ(uno("SELECT count(*) FROM public.empresas WHERE ruc=$1", segunda), "0");
  const Empresa primera = empresa_de(ruc);
  // A support of the first company now holds the second's support id.
  exigir(superusuario().ejecutar(
      "INSERT INTO public.sire_soportes (ruc, ejercicio, mes, libro, clase, origen, autor, archivos) "
      "VALUES ($1, 2024, 3, 'RVIE', 'registro', 'Archivo', 'Administrador', '[]')",
      ruc));
  // And a review of the first company holds the second's review id.
  exigir(superusuario().ejecutar("INSERT INTO public.sire_revisiones (ruc, ejercicio, mes, clase, filas, motivo, autor) "
                                 "VALUES ($1, 2024, 3, 'Ajustes', '[]', 'Revisión', 'Administrador')",
                                 ruc));

  const Json r = restaurado(archivo, segunda, "recuperar");
  EXPECT_EQ(r["ruc"], segunda);
  EXPECT_EQ(r["nombre"], "Empresa 20100000002");
  EXPECT_TRUE(r["anterior"].is_null());
  EXPECT_EQ(r["comprobantes"], 2);
  EXPECT_EQ(r["documentos"], 1);
  EXPECT_EQ(r["periodos"], 12);
  EXPECT_EQ(uno("SELECT count(*) FROM pg_namespace WHERE nspname=$1", std::string("empresa_") + segunda), "1");

  // Ana is not a user of this server: her voucher goes to the administrator and keeps her
  // identity; the administrator's own keeps no origin.
  EXPECT_EQ(uno("SELECT string_agg(usuario || ' ' || coalesce(autor_origen::text, '-'), ',' ORDER BY numero) "
                "FROM public.comprobantes WHERE ruc=$1",
                segunda),
            admin_id + " {\"id\": \"" + ana_id + "\", \"nombre\": \"Nombre de ana\"}," + admin_id + " -");
  // So does the original she archived.
  EXPECT_EQ(uno("SELECT usuario || ' ' || (autor_origen->>'id') FROM public.sustentos_documento WHERE ruc=$1", segunda),
            admin_id + " " + ana_id);
  // The closed month is closed again, the open one stays open.
  EXPECT_EQ(uno("SELECT string_agg(mes::text, ',') FROM public.periodos WHERE ruc=$1 AND cerrado_sire", segunda), "3");
  // The support was drawn a new id and the history entry names it.
  EXPECT_EQ(uno("SELECT count(DISTINCT id) FROM public.sire_soportes"), "2");
  EXPECT_EQ(uno("SELECT h.detalle->>'RCE' = s.id::text FROM public.sire_historial h JOIN public.sire_soportes s "
                "ON s.ruc=h.ruc WHERE h.ruc=$1 AND h.detalle ? 'RCE'",
                segunda),
            "t");
  EXPECT_EQ(uno("SELECT count(DISTINCT id) FROM public.sire_revisiones"), "2");
  EXPECT_EQ(uno("SELECT h.detalle->>'revision' = r.id::text FROM public.sire_historial h JOIN public.sire_revisiones r "
                "ON r.ruc=h.ruc WHERE h.ruc=$1 AND h.detalle ? 'revision'",
                segunda),
            "t");
  // The register's stored rows, which the backup leaves out, are computed again from it.
  EXPECT_EQ(uno("SELECT cardinality(s.filas) || ' ' || s.alertas || ' ' || "
                "((s.filas[1]).clave = public.clave_compra(s.contenido #> '{documentos,0}') "
                "AND (s.filas[1]).campos = public.sire_campos(s.contenido #> '{documentos,0}')) "
                "FROM public.sire_soportes s WHERE s.ruc=$1",
                segunda),
            "1 1 true");
  // Exactly the file's journals and templates, not the ones a new company gets.
  const Empresa restaurada = empresa_de(segunda);
  for (const char* t : {"public.subdiarios", "public.plantillas_asiento", "public.plantillas_instaladas",
                        "public.partidas", "empresa_20100000002.plan_cuentas"})
    EXPECT_EQ(texto(restaurada, t), texto(original, t)) << t;
  EXPECT_EQ(restaurada.resumen, original.resumen);
  // The other company is untouched but for the support added above.
  EXPECT_EQ(texto(empresa_de(ruc), "public.partidas"), texto(primera, "public.partidas"));
  EXPECT_TRUE(anotado("Recuperación de empresa · 20100000002", true));
}

TEST_F(RestauracionEmpresa, ReemplazarDesdeElRespaldoDelServidorOElDeLaEmpresa) {
  segunda_empresa();
  const fs::path servidor = crear_ok();
  const fs::path archivo = crear_ok(segunda);
  const Empresa antes = empresa_de(segunda);
  const std::string nombre = "Empresa 20100000002";
  for (const fs::path& ruta : {servidor, archivo}) {
    // Changes the restore undoes.
    numero(compra("1.00"), 3, ruc);
    auto c = superusuario();
    exigir(c.ejecutar("UPDATE public.empresas SET domicilio='Otra calle' WHERE ruc=$1", segunda));
    exigir(c.ejecutar("DELETE FROM public.periodos WHERE ruc=$1 AND mes=12", segunda));
    exigir(c.ejecutar("INSERT INTO empresa_20100000002.clientes (razon_social) VALUES ('Nuevo')"));
    const Empresa otra_antes = empresa_de(ruc);
    ASSERT_NE(diferencias(empresa_de(segunda), antes), "");
    const Json r = restaurado(ruta, segunda, "reemplazar", nombre);
    ASSERT_TRUE(r["anterior"].is_string()) << r;
    const fs::path anterior = r["anterior"].get<std::string>();
    EXPECT_TRUE(anterior.filename().string().starts_with("zulk-previo-empresa-")) << anterior;
    // The prior copy holds the state it replaced.
    EXPECT_EQ(abrir_respaldo(anterior).tabla("empresa_20100000002.clientes").filas, 1u);
    EXPECT_EQ(diferencias(empresa_de(segunda), antes), "") << ruta;
    EXPECT_EQ(diferencias(empresa_de(ruc), otra_antes), "") << "other company, " << ruta;
    // The journal's texts, set aside while the company was written, are made again.
    EXPECT_EQ(uno(sql_textos_distintos), "0/0") << ruta;
    // Ana is a user here: her voucher stays hers with no origin.
    for (const char* tabla : {"comprobantes", "sustentos_documento"})
      EXPECT_EQ(uno(std::string("SELECT count(*) FROM public.") + tabla +
                        " WHERE ruc=$1 AND usuario=$2::uuid AND autor_origen IS NULL",
                    segunda, ana_id),
                "1")
          << tabla;
  }
  EXPECT_TRUE(anotado("Reemplazo de empresa · 20100000002", true));
}

// Backups written before the company rates named the publication they carry restore, with
// none: from a company file and in a full restore.
TEST_F(RestauracionEmpresa, UnRespaldoDeAntesDeLaPublicacionDeLasTasasSeRestaura) {
  auto c = superusuario();
  exigir(c.ejecutar("INSERT INTO public.tipos_cambio (ruc, fecha, compra, venta, fuente) "
                    "VALUES ($1, '2024-03-15', 3.7, 3.75, 'SUNAT')",
                    ruc));
  exigir(c.ejecutar("ALTER TABLE public.tipos_cambio DROP COLUMN publicado"));
  const fs::path servidor = crear_ok();
  const fs::path archivo = crear_ok(ruc);
  ASSERT_EQ(abrir_respaldo(archivo).tabla("public.tipos_cambio").encabezado,
            "public.tipos_cambio(compra,fecha,fuente,revision,ruc,venta)");
  // The next start applies the schema again, which adds the column.
  exigir(db::instalar_esquema(*admin().estado->pool_servidor.copiar()));
  const auto tasas = [&] {
    return uno("SELECT string_agg(fecha || ' ' || fuente || ' ' || coalesce(publicado::text, '-'), ',') "
               "FROM public.tipos_cambio");
  };
  exigir(c.ejecutar("DELETE FROM public.tipos_cambio"));
  restaurado(archivo, ruc, "reemplazar", "Empresa 20100000001");
  EXPECT_EQ(tasas(), "2024-03-15 SUNAT -");
  exigir(c.ejecutar("DELETE FROM public.tipos_cambio"));
  volver_a(servidor);
  EXPECT_EQ(tasas(), "2024-03-15 SUNAT -");
}

TEST_F(RestauracionEmpresa, LosRechazosNoCambianNada) {
  segunda_empresa();
  const fs::path archivo = crear_ok(segunda);
  const fs::path de_la_primera = crear_ok(ruc);
  const std::string nombre = "Empresa 20100000002";
  const Empresa antes = empresa_de(segunda);
  const auto previas = [&] { return entradas(admin().carpeta() / "Respaldos").size(); };
  const auto copias = previas();
  struct Caso {
    const char* que;
    fs::path ruta;
    std::string ruc, modo;
    std::optional<std::string> actual, confirmacion, h;
    std::string mensaje;
  };
  const std::string cambio = "El archivo cambió después de verificarlo. Vuelve a revisarlo.";
  const Caso casos[] = {
      {"ruc with a blank", archivo, "2010000000 ", "reemplazar", nombre, std::nullopt, std::nullopt,
       "Revisa el RUC de 11 dígitos."},
      {"typed ruc with a blank", archivo, segunda, "reemplazar", nombre, std::string(segunda) + " ", std::nullopt,
       "Escribe el RUC de la empresa que quieres restaurar."},
      {"digest", archivo, segunda, "reemplazar", nombre, std::nullopt, std::string(64, 'a'), cambio},
      {"company not in the file", de_la_primera, segunda, "reemplazar", nombre, std::nullopt, std::nullopt,
       "Los registros no corresponden a la empresa seleccionada."},
      {"renamed meanwhile", archivo, segunda, "reemplazar", std::string("Otro nombre"), std::nullopt, std::nullopt,
       "La empresa de destino cambió. Vuelve a verificar su RUC y razón social."},
      {"import over an existing company", archivo, segunda, "importar", std::nullopt, std::nullopt, std::nullopt,
       "Ya hay una empresa con ese RUC. Revisa la opción de reemplazo."},
      {"import with a name", archivo, segunda, "recuperar", nombre, std::nullopt, std::nullopt,
       "Ya hay una empresa con ese RUC. Revisa la opción de reemplazo."},
  };
  for (const auto& c : casos)
    EXPECT_EQ(rechazo(c.ruta, c.ruc, c.modo, c.actual, c.confirmacion, c.h), c.mensaje) << c.que;
  EXPECT_EQ(previas(), copias) << "no prior copy";
  // Any other mode fails the argument decoding.
  EXPECT_FALSE(admin()
                   .llamar("restaurar_empresa", {{"avance", "__CHANNEL__:1"}, {"ruta", archivo.string()},
                                                 {"clave", clave_respaldo}, {"huella", huella(archivo)},
                                                 {"confirmacion", segunda}, {"password", "clave-admin"},
                                                 {"destino", {{"ruc", segunda}, {"modo", "fusionar"}}}})
                   .ok);

  // Another workstation in this company 70 seconds ago blocks.
  auto c = superusuario();
  exigir(c.ejecutar("INSERT INTO public.presencia (sesion, usuario_id, empresa, ultima_conexion) "
                    "VALUES (gen_random_uuid(), $1::uuid, $2, now() - interval '70 seconds')",
                    admin_id, segunda));
  EXPECT_EQ(rechazo(archivo, segunda, "reemplazar", nombre),
            "Otro puesto o una consulta SUNAT está trabajando en esta empresa. Espera y vuelve a intentarlo.");
  EXPECT_TRUE(anotado("Reemplazo de empresa · 20100000002", false));
  exigir(c.ejecutar("UPDATE public.presencia SET ultima_conexion = now() - interval '80 seconds'"));
  EXPECT_TRUE(restaurar(archivo, segunda, "reemplazar", nombre).ok) << "80 seconds ago";

  EXPECT_EQ(diferencias(empresa_de(segunda), antes), "");
}

// A company file that carries a row of another company: the staging refuses it and says so.
TEST_F(RestauracionEmpresa, UnRespaldoDeEmpresaConUnaFilaAjenaSeRechazaYLoDice) {
  Contenido c = abrir_respaldo(crear_ok(ruc));
  auto& diarios = *std::find_if(c.tablas.begin(), c.tablas.end(),
                                [](const TablaGuardada& t) { return t.encabezado.starts_with("public.subdiarios("); });
  std::string ajena = diarios.texto.substr(0, diarios.texto.find('\n') + 1);
  for (auto i = ajena.find(ruc); i != std::string::npos; i = ajena.find(ruc)) ajena.replace(i, 11, segunda);
  diarios.texto += ajena;
  const fs::path archivo = destino / "ajena.zulk";
  sellar_respaldo(c, archivo);
  const Empresa antes = empresa_de(ruc);
  EXPECT_EQ(rechazo(archivo, ruc, "reemplazar", "Empresa 20100000001"), respaldos::de_otra_empresa);
  EXPECT_TRUE(anotado("Reemplazo de empresa · 20100000001", false));
  EXPECT_EQ(diferencias(empresa_de(ruc), antes), "");
}

// A file written by a database that had a table this one lacks: every restore refuses the
// table's entry, whether or not it carries rows, and changes nothing.
TEST_F(RestauracionEmpresa, UnaTablaQueEstaBaseNoTieneSeRechazaEnCadaRestauracion) {
  const fs::path servidor = crear_ok();
  const fs::path de_empresa = crear_ok(ruc);
  exigir(superusuario().ejecutar("DROP TABLE public.sire_anotados"));
  const Empresa antes = empresa_de(ruc);
  for (const auto& ruta : {de_empresa, servidor})
    EXPECT_EQ(rechazo(ruta, ruc, "reemplazar", "Empresa 20100000001"), respaldos::tabla_ausente) << ruta;
  auto r = admin().llamar("restaurar_respaldo", {{"ruta", servidor.string()},
                                                 {"clave", clave_respaldo},
                                                 {"huella", huella(servidor)},
                                                 {"confirmacion", "RESTAURAR"},
                                                 {"password", "clave-admin"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(Json::parse(r.valor), respaldos::tabla_ausente);
  EXPECT_EQ(diferencias(empresa_de(ruc), antes), "");
}

// A company restore runs as the superuser with the setting naming the company: only then do
// the SIRE month lock and the receivables guard stand aside while it rewrites the lines. An
// operator's own setting changes nothing.
TEST_F(RestauracionEmpresa, ElCierreSireSoloSeApartaParaLaRestauracion) {
  const std::string id = uno("SELECT id::text FROM public.comprobantes WHERE ruc=$1 LIMIT 1", ruc);
  const std::string revision = uno("SELECT revision::text FROM public.comprobantes WHERE id=$1::uuid", id);
  exigir(superusuario().ejecutar("UPDATE public.periodos SET cerrado_sire=true WHERE ruc=$1 AND ejercicio=2024 AND mes=3", ruc));
  const std::string cerrado = "El período 3/2024 está cerrado en Control SIRE. Un administrador o jefe debe reabrirlo.";

  auto pool = admin().estado->pool_sesion.copiar();
  auto operador = exigir(pool->tomar());
  exigir(operador->ejecutar("SELECT set_config('zulk.restaurando', $1, false)", ruc));
  auto borrado = operador->ejecutar("SELECT public.eliminar_comprobante($1, 2024, 3, $2::uuid, $3::integer)", ruc, id, revision);
  ASSERT_FALSE(borrado);
  EXPECT_EQ(db::mensaje_de_error(borrado.error()), cerrado);

  struct Caso {
    const char* que;
    const char* ajuste;
    bool rechazado;
  };
  for (const Caso& caso : {Caso{"superuser without the setting", "", true},
                           Caso{"superuser restoring this company", "20100000001", false}}) {
    auto c = superusuario();
    exigir(c.ejecutar_guion("BEGIN"));
    exigir(c.ejecutar("SELECT set_config('zulk.restaurando', $1, true)", std::string(caso.ajuste)));
    auto r = c.ejecutar("DELETE FROM public.partidas WHERE comprobante=$1::uuid", id);
    EXPECT_EQ(!r, caso.rechazado) << caso.que;
    if (!r) {
      EXPECT_EQ(db::mensaje_de_error(r.error()), cerrado) << caso.que;
    }
    exigir(c.ejecutar_guion("ROLLBACK"));
  }
  EXPECT_EQ(uno("SELECT count(*) FROM public.partidas WHERE comprobante=$1::uuid", id), "2");
}

}  // namespace
}  // namespace zulk::pruebas
