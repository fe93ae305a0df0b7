// The full restore through the dispatcher on the real database: the round trip, the
// refusals that leave everything as it was, logins during and after.
#include <atomic>
#include <thread>

#include "app/secretos.hpp"
#include "auth/credenciales.hpp"
#include "comun/textos_guardados.hpp"
#include "respaldos/entorno_respaldos.hpp"
#include "respaldos/historial.hpp"

namespace zulk::pruebas {
namespace {

// What a backup of the server holds, apart from its date: the same content twice gives
// the same value.
struct Estado {
  std::vector<std::tuple<std::string, std::string, std::uint64_t>> tablas;
  std::map<std::string, std::int64_t> siguientes;
  respaldos::Resumen resumen;
  bool operator==(const Estado&) const = default;
};
void PrintTo(const Estado& e, std::ostream* os) {
  for (const auto& [h, t, n] : e.tablas) *os << h << " " << n << "\n";
}

class Restauracion : public PruebaRespaldo {
 protected:
  void SetUp() override {
    PruebaRespaldo::SetUp();
    if (HasFatalFailure()) return;
    numero(compra());
    numero(compra("250.00"));
    guardar(admin(), "ana", "asistente", "clave-de-ana");
    guardar(admin(), "jefa", "jefe", "clave-de-jefa");
    empresa("20100000002", "USD");
    admin().ok("abrir_periodo", {{"ruc", "20100000002"}, {"ejercicio", 2024}, {"mes", 3}});
    std::string diario;
    for (const auto& s : admin().ok("listar_subdiarios", {{"empresa", "20100000002"}}))
      if (s["codigo"] == "01") diario = s["clave"];
    numero(solicitud(nuevo_id(), "2024-03-20", diario, {linea("6011", "75.50", "0.00"), linea("4212", "0.00", "75.50")}),
           3, "20100000002");
  }

  Estado estado() {
    const Contenido c = abrir_respaldo(crear_ok());
    Estado e{{}, c.cabecera.siguientes, c.cabecera.resumen};
    e.resumen.fecha.clear();
    for (const auto& t : c.tablas) e.tablas.emplace_back(t.encabezado, t.texto, t.filas);
    return e;
  }

  std::string huella(const fs::path& ruta) {
    return admin().ok("verificar_respaldo", {{"ruta", ruta.string()}, {"clave", clave_respaldo}})["huella"];
  }

  Contestacion restaurar(const fs::path& ruta, const std::string& h, const std::string& confirmacion = "RESTAURAR",
                         const std::string& password = "clave-admin") {
    return admin().llamar("restaurar_respaldo", {{"ruta", ruta.string()},
                                                 {"clave", clave_respaldo},
                                                 {"huella", h},
                                                 {"confirmacion", confirmacion},
                                                 {"password", password}});
  }
  std::string rechazo(const fs::path& ruta, const std::string& h, const std::string& confirmacion = "RESTAURAR",
                      const std::string& password = "clave-admin") {
    auto r = restaurar(ruta, h, confirmacion, password);
    EXPECT_FALSE(r.ok) << r.valor;
    return Json::parse(r.valor).get<std::string>();
  }

  void volver_a_entrar() { ASSERT_TRUE(admin().entrar("admin", "clave-admin").is_object()); }

  std::string roles() {
    return uno("SELECT string_agg(rolname, ',' ORDER BY rolname) FROM pg_roles WHERE rolname LIKE 'zk\\_%'");
  }
  std::string disparadores() {
    return uno("SELECT string_agg(tgrelid::regclass || '.' || tgname || tgenabled::text, ',' ORDER BY 1) FROM pg_trigger "
               "WHERE NOT tgisinternal");
  }
  std::string secuencias() {
    return uno("SELECT string_agg(c.relname || '=' || pg_sequence_last_value(c.oid::regclass), ',' ORDER BY 1) "
               "FROM pg_class c WHERE c.relkind='S'");
  }
};

TEST_F(Restauracion, UnaIdaYVueltaDejaElServidorComoEstabaYLasCuentasDeEntonces) {
  // Rows in the tables no command of this fixture reaches.
  exigir(superusuario().ejecutar_guion(R"(
    INSERT INTO public.usuario_empresa (usuario_id, empresa_schema)
      SELECT id, 'empresa_20100000001' FROM public.usuarios_sistema WHERE username = 'ana';
    INSERT INTO public.terceros (ruc, codigo, nombre, tipo, persona, documento, numero, direccion)
      VALUES ('20100000001', 'C001', 'Cliente Uno', 'Cliente', 'Jurídica', 'RUC', '20999999991', E'Jr. Tab\t"Uno"');
    INSERT INTO public.comprobantes_eliminados (id, ruc, ejercicio, mes, subdiario, numero, eliminado_por)
      SELECT gen_random_uuid(), '20100000001', 2024, 3, '01', 99, id FROM public.usuarios_sistema WHERE username = 'admin';
    INSERT INTO public.historial_comprobantes (comprobante, revision, solicitud, modificado_por)
      SELECT c.id, 1, '{"glosa": "antes"}', c.usuario FROM public.comprobantes c LIMIT 1;
    INSERT INTO public.tipos_cambio (ruc, fecha, compra, venta, fuente) VALUES ('20100000001', '2024-03-15', 3.7, 3.75, 'SUNAT');
    INSERT INTO public.documentos_tributarios (ruc, ejercicio, mes, datos, origen, usuario)
      SELECT '20100000001', 2024, 3, '{"tipoDocumento": "01", "serieDocumento": "F001", "numeroDocumento": "1", "rucTercero": "20999999991"}', 'Manual', id
      FROM public.usuarios_sistema WHERE username = 'admin';
    INSERT INTO public.documentos_asientos (ruc, documento, comprobante)
      SELECT '20100000001', d.id, c.id FROM public.documentos_tributarios d, public.comprobantes c
      WHERE c.ruc = '20100000001' LIMIT 1;
    INSERT INTO public.cartera_fichas (ruc, asiento, linea, revision, datos, autor)
      SELECT '20100000001', c.id, 1, 1, '{"vence": "2024-04-30"}', '{"nombre": "Administrador"}'
      FROM public.comprobantes c WHERE c.ruc = '20100000001' LIMIT 1;
    INSERT INTO public.cartera_aplicaciones (ruc, lote, fecha, origen, partida, pago, contrapartida, importe, detalle, autor)
      VALUES ('20100000001', gen_random_uuid(), '2024-03-10', gen_random_uuid(), 1, gen_random_uuid(), 1, 10.00,
              '{}', '{"nombre": "Administrador"}');
    INSERT INTO public.cotizaciones_sunat (fecha, compra, venta) VALUES ('2024-03-15', 3.7, 3.75);
    INSERT INTO public.padron_ruc (ruc, empresa, nombre, direccion) VALUES
      ('20999999991', '20100000001', 'Proveedor Uno', E'Av. Uno\t1'), ('20999999992', NULL, 'Sin empresa', '');
    INSERT INTO public.lotes_asientos (id, ruc, ejercicio, mes, libro, usuario, asientos)
      SELECT gen_random_uuid(), '20100000001', 2024, 3, 'RCE', id, '[]' FROM public.usuarios_sistema WHERE username = 'admin';
    INSERT INTO public.sire_soportes (ruc, ejercicio, mes, libro, clase, origen, autor, archivos)
      VALUES ('20100000001', 2024, 3, 'RCE', 'registro', 'Archivo', 'Administrador', '[]');
    INSERT INTO public.sire_historial (ruc, ejercicio, mes, autor, usuario, accion, motivo, detalle)
      SELECT '20100000001', 2024, 3, 'Administrador', id, 'Cierre', '', '{}' FROM public.usuarios_sistema WHERE username = 'admin';
    INSERT INTO public.sire_anotados (ruc, ejercicio, mes, libro, clave) VALUES ('20100000001', 2024, 3, 'RCE', '{a,b}');
    INSERT INTO public.sire_revisiones (ruc, ejercicio, mes, clase, filas, motivo, autor)
      VALUES ('20100000001', 2024, 3, '621', '[{"id": "100", "sunat": "", "declarado": "-150.5"}]', 'Casillas', 'Administrador');
    INSERT INTO public.sire_preliminares (ruc, ejercicio, mes, libro, propuesta, origen, sincronizado, cambios)
      VALUES ('20100000001', 2024, 3, 'RCE', '{"documentos": [], "observaciones": ["Fila 2 · F001-1 · fecha inválida"], "rangos": []}',
              'Archivo', now(), '{"F001-1": {"accion": "omitir", "motivo": "Anulada", "autor": "Administrador"}}');
    INSERT INTO public.sustentos_documento (ruc, documento, clase, nombre, original, detalle, usuario)
      SELECT '20100000001', d.id, 'PDF', 'F001-1.pdf', '\x255044462d312e340a2525454f46'::bytea, '{"estado": "Revisar"}', d.usuario
      FROM public.documentos_tributarios d WHERE d.ruc = '20100000001' LIMIT 1;
    INSERT INTO public.sire_regimenes (ruc, documento, revision, movimientos, motivo, autor, fecha)
      SELECT '20100000001', d.id, gen_random_uuid(), '[{"tipo": "Detracción", "numero": "E001-5"}]', 'Constancia',
             'Administrador', now()
      FROM public.documentos_tributarios d WHERE d.ruc = '20100000001' LIMIT 1;
    INSERT INTO empresa_20100000001.asientos (fecha, glosa) VALUES ('2024-03-01', E'Línea\\con barra');
    INSERT INTO empresa_20100000001.clientes (razon_social, ruc) VALUES ('Cliente', NULL);
    INSERT INTO empresa_20100000002.asientos (fecha) VALUES ('2024-03-02');
    INSERT INTO empresa_20100000002.clientes (razon_social) VALUES ('Otro');)"));
  exigir(superusuario().ejecutar("INSERT INTO public.sire_claves (ruc, protegido) VALUES ($1, $2)", ruc,
                                 app::proteger_secreto("clave sunat").value()));
  const Estado antes = estado();
  // Every table this database has holds rows (the others are written empty).
  for (const auto& [encabezado, texto, filas] : antes.tablas)
    EXPECT_TRUE(filas > 0 || encabezado.ends_with("()")) << encabezado;
  const fs::path ruta = crear_ok();
  const std::string h = huella(ruta);
  const std::string roles_antes = roles();
  const auto saldos = [&] {
    return uno("SELECT string_agg(concat_ws(' ', ruc, ejercicio, cuenta, mes, debe, haber, lineas), ',' "
               "ORDER BY ruc, ejercicio, cuenta, mes) FROM zulk_derivados.saldos_mensuales");
  };
  const std::string saldos_antes = saldos();
  // The keys and indexes of the public tables, which the load drops and makes again.
  const auto estructura = [&] {
    return uno("SELECT string_agg(d, E'\\n' ORDER BY d) FROM ("
               "SELECT conrelid::regclass || ' ' || conname || ' ' || pg_get_constraintdef(oid) || ' ' || convalidated AS d "
               "FROM pg_constraint WHERE connamespace = 'public'::regnamespace "
               "UNION ALL SELECT indexdef FROM pg_indexes WHERE schemaname = 'public') x");
  };
  const std::string estructura_antes = estructura();
  ASSERT_NE(estructura_antes.find("FOREIGN KEY"), std::string::npos);

  // Changes the restore must undo: a user only of the replaced server, a new password, a
  // voucher, a company.
  guardar(admin(), "nuevo", "asistente", "clave-de-nuevo");
  admin().ok("guardar_usuario", {{"datos",
                                  {{"id", uno("SELECT id::text FROM public.usuarios_sistema WHERE username='ana'")},
                                   {"usuario", "ana"},
                                   {"nombre", "Ana Cambiada"},
                                   {"rol", "asistente"},
                                   {"activo", true},
                                   {"empresas", Json::array()},
                                   {"password", "otra-clave-de-ana"}}}});
  numero(compra("9.99"));
  empresa("20100000003", "PEN");
  ASSERT_NE(estado(), antes);
  ASSERT_TRUE(rol_entra("nuevo", "clave-de-nuevo"));

  const auto r = restaurar(ruta, h);
  ASSERT_TRUE(r.ok) << r.valor;
  const Json respuesta = Json::parse(r.valor);
  EXPECT_EQ(respuesta["reconfigurar"], 0);
  const fs::path anterior = respuesta["anterior"].get<std::string>();
  EXPECT_EQ(anterior.parent_path(), admin().carpeta() / "Respaldos");
  EXPECT_TRUE(anterior.filename().string().starts_with("zulk-previo-")) << anterior;
  // The prior copy holds the replaced state.
  EXPECT_EQ(abrir_respaldo(anterior).cabecera.resumen.empresas.size(), 3u);
  // The session ended as a logout ends it.
  EXPECT_FALSE(admin().estado->pool_sesion.copiar());
  EXPECT_EQ(mensaje(admin(), "crear_respaldo", {{"carpeta", destino.string()}, {"clave", clave_respaldo}}), "Inicia sesión");

  EXPECT_EQ(roles(), roles_antes);
  EXPECT_EQ(saldos(), saldos_antes);
  // The journal's texts, which the load went around, are made again.
  EXPECT_EQ(uno(sql_textos_distintos), "0/0");
  EXPECT_NE(uno("SELECT count(*) FROM zulk_derivados.lineas_en_texto"), "0");
  EXPECT_EQ(estructura(), estructura_antes);
  EXPECT_TRUE(rol_entra("ana", "clave-de-ana"));
  EXPECT_FALSE(rol_entra("ana", "otra-clave-de-ana"));
  EXPECT_FALSE(rol_entra("nuevo", "clave-de-nuevo"));
  EXPECT_EQ(uno("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'empresa\\_%'"), "2");
  volver_a_entrar();
  EXPECT_EQ(estado(), antes);
  // The server works on: a voucher posts in a restored company and a company is created.
  numero(compra("12.00"));
  empresa("20100000003", "PEN");

  const auto historial = respaldos::leer_historial_respaldos(admin().carpeta()).value();
  const auto restauracion = std::find_if(historial.begin(), historial.end(),
                                         [](const respaldos::Evento& e) { return e.accion == "Restauración"; });
  ASSERT_NE(restauracion, historial.end());
  EXPECT_TRUE(restauracion->correcto);
  EXPECT_EQ(restauracion->ruta, ruta.string());
  EXPECT_EQ(restauracion->responsable, "Administrador");
}

TEST_F(Restauracion, LosRechazosAntesDeLaTransaccionNoTocanNadaNiElHistorial) {
  const fs::path ruta = crear_ok();
  const std::string h = huella(ruta);
  const auto anotadas = respaldos::leer_historial_respaldos(admin().carpeta()).value().size();
  struct Caso {
    const char* que;
    fs::path ruta;
    std::string confirmacion, password, mensaje;
  };
  const Caso casos[] = {
      {"lower case", ruta, "restaurar", "clave-admin", "Escribe RESTAURAR para confirmar."},
      {"trailing blank", ruta, "RESTAURAR ", "clave-admin", "Escribe RESTAURAR para confirmar."},
      {"relative path", fs::path("destino") / ruta.filename(), "RESTAURAR", "clave-admin",
       "Elige un archivo .zulk disponible en este equipo."},
      {"missing file", destino / "falta.zulk", "RESTAURAR", "clave-admin",
       "Elige un archivo .zulk disponible en este equipo."},
      {"wrong password", ruta, "RESTAURAR", "otra", "La contraseña de tu cuenta de administrador es incorrecta."},
  };
  for (const auto& c : casos) EXPECT_EQ(rechazo(c.ruta, h, c.confirmacion, c.password), c.mensaje) << c.que;
  EXPECT_EQ(respaldos::leer_historial_respaldos(admin().carpeta()).value().size(), anotadas);

  // Another operation holds the permit.
  {
    auto permiso = admin().estado->permiso_operacion.intentar();
    EXPECT_EQ(rechazo(ruta, h), "Ya hay una operación de respaldo en curso. Espera a que termine.");
  }
  // A workstation's session is no server administrator.
  auto otra = estacion("beto", "asistente");
  EXPECT_EQ(mensaje(*otra, "restaurar_respaldo",
                    {{"ruta", ruta.string()}, {"clave", clave_respaldo}, {"huella", h}, {"confirmacion", "RESTAURAR"},
                     {"password", "clave-beto"}}),
            "Se requiere un administrador activo en el servidor.");
}

TEST_F(Restauracion, CadaRechazoDesdeLaLecturaDejaDatosRolesDisparadoresYSecuencias) {
  const fs::path ruta = crear_ok();
  const std::string h = huella(ruta);
  const fs::path de_empresa = crear_ok(ruc);
  const std::string h_empresa = huella(de_empresa);
  numero(compra("33.00"));
  auto c = superusuario();
  // A failure at the commit, after the whole load: a deferred check on rows the load writes.
  exigir(c.ejecutar_guion(R"(
    CREATE FUNCTION public.fallar_al_confirmar() RETURNS trigger LANGUAGE plpgsql AS
      $$ BEGIN RAISE EXCEPTION 'falla inyectada'; END $$;
    CREATE CONSTRAINT TRIGGER fallar_al_confirmar AFTER INSERT ON public.usuarios_sistema
      DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION public.fallar_al_confirmar();)"));
  const Estado antes = estado();
  const std::string roles_antes = roles(), disparadores_antes = disparadores(), secuencias_antes = secuencias();
  const std::string admin_id = uno("SELECT id::text FROM public.usuarios_sistema WHERE username='admin'");
  const auto sin_cambios = [&](const char* que) {
    EXPECT_EQ(roles(), roles_antes) << que;
    EXPECT_EQ(disparadores(), disparadores_antes) << que;
    EXPECT_EQ(secuencias(), secuencias_antes) << que;
    EXPECT_EQ(estado(), antes) << que;
    EXPECT_TRUE(admin().estado->pool_sesion.copiar()) << que;
  };
  const auto ultima_restauracion = [&] {
    const auto e = respaldos::leer_historial_respaldos(admin().carpeta()).value();
    const auto r = std::find_if(e.begin(), e.end(), [](const respaldos::Evento& x) { return x.accion == "Restauración"; });
    return r == e.end() ? std::optional<respaldos::Evento>() : std::optional(*r);
  };

  EXPECT_EQ(rechazo(de_empresa, h_empresa), "Esta copia solo permite restaurar una empresa.");
  ASSERT_TRUE(ultima_restauracion());
  EXPECT_FALSE(ultima_restauracion()->correcto);
  EXPECT_EQ(ultima_restauracion()->ruta, de_empresa.string());
  EXPECT_EQ(rechazo(ruta, std::string(64, '0')), "El archivo cambió después de verificarlo. Vuelve a revisarlo.");
  sin_cambios("digest");

  // Another workstation seen 70 seconds ago blocks; 80 seconds ago it does not, and the
  // commit fails instead.
  const auto otra = plataforma::Uuid::v4().texto();
  exigir(c.ejecutar("INSERT INTO public.presencia (sesion, usuario_id, ultima_conexion) "
                    "VALUES ($1::uuid, $2::uuid, now() - interval '70 seconds')",
                    otra, admin_id));
  EXPECT_EQ(rechazo(ruta, h),
            "Cierra las sesiones de los demás puestos y espera a que terminen las consultas de SUNAT.");
  sin_cambios("presence 70 s");
  exigir(c.ejecutar("UPDATE public.presencia SET ultima_conexion = now() - interval '80 seconds'"));
  const auto previas = entradas(admin().carpeta() / "Respaldos").size();
  EXPECT_EQ(rechazo(ruta, h), "No se pudo confirmar el resultado. Comprueba la base antes de reintentar.");
  sin_cambios("commit");
  // The prior copy stays.
  EXPECT_EQ(entradas(admin().carpeta() / "Respaldos").size(), previas + 1);
  exigir(c.ejecutar_guion("DROP TRIGGER fallar_al_confirmar ON public.usuarios_sistema"));
  // A failure after the whole load: one more user than the file holds fails the summary.
  exigir(c.ejecutar_guion(R"(
    CREATE FUNCTION public.colar_usuario() RETURNS trigger LANGUAGE plpgsql AS $$
      BEGIN
        INSERT INTO public.usuarios_sistema (username, nombre_completo, password_hash) VALUES ('intruso', 'Intruso', 'x');
        RETURN NULL;
      END $$;
    CREATE TRIGGER colar_usuario AFTER INSERT ON public.usuarios_sistema
      FOR EACH ROW WHEN (NEW.username = 'admin') EXECUTE FUNCTION public.colar_usuario();)"));
  EXPECT_EQ(rechazo(ruta, h), respaldos::no_coincide);
  EXPECT_EQ(estado(), antes);
  EXPECT_EQ(roles(), roles_antes);
  exigir(c.ejecutar_guion("DROP TRIGGER colar_usuario ON public.usuarios_sistema"));

  // A table lock held elsewhere for more than 5 seconds.
  {
    auto bloqueo = superusuario();
    exigir(bloqueo.ejecutar_guion("BEGIN; LOCK TABLE public.terceros IN ACCESS SHARE MODE"));
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(rechazo(ruta, h), "Hay operaciones en curso. Espera y vuelve a intentarlo.");
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(4900));
  }
  EXPECT_EQ(estado(), antes);
}

TEST_F(Restauracion, LoCargadoSeAnalizaAntesDeConfirmar) {
  const fs::path ruta = crear_ok();
  const std::string h = huella(ruta);
  // Statistics of the database to replace, with a user the file does not hold.
  guardar(admin(), "nuevo", "asistente", "clave-de-nuevo");
  auto c = superusuario();
  exigir(c.ejecutar_guion(R"(
    ANALYZE public.usuarios_sistema;
    CREATE SCHEMA prueba;
    CREATE TABLE prueba.vistas (usuarios text);
    CREATE FUNCTION prueba.anotar() RETURNS trigger LANGUAGE plpgsql AS $$
      BEGIN
        INSERT INTO prueba.vistas SELECT histogram_bounds::text FROM pg_catalog.pg_stats
        WHERE schemaname = 'public' AND tablename = 'usuarios_sistema' AND attname = 'username';
        RETURN NULL;
      END $$;
    CREATE CONSTRAINT TRIGGER anotar AFTER INSERT ON public.usuarios_sistema
      DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.username = 'admin') EXECUTE FUNCTION prueba.anotar();)"));
  ASSERT_NE(uno("SELECT histogram_bounds::text FROM pg_stats WHERE tablename = 'usuarios_sistema' AND attname = 'username'")
                .find("nuevo"),
            std::string::npos);
  ASSERT_TRUE(restaurar(ruta, h).ok);
  // What the transaction's last reads were planned on: the file's users.
  EXPECT_EQ(uno("SELECT string_agg(usuarios, ' ') FROM prueba.vistas"), "{admin,ana,jefa}");
}

TEST_F(Restauracion, UnSiguienteMenorQueElMayorIdMasUnoSeRechazaSinCambios) {
  // A file whose next id was read from a sequence set back below the table's ids.
  auto c = superusuario();
  exigir(c.ejecutar("INSERT INTO empresa_20100000001.asientos (fecha) VALUES ('2024-01-02'), ('2024-01-03')"));
  exigir(c.ejecutar("SELECT setval('empresa_20100000001.asientos_id_seq', 1, false)"));
  const fs::path ruta = crear_ok();
  ASSERT_EQ(abrir_respaldo(ruta).cabecera.siguientes.at("empresa_20100000001.asientos"), 1);
  exigir(c.ejecutar("SELECT setval('empresa_20100000001.asientos_id_seq', 2, true)"));
  const Estado antes = estado();
  const std::string secuencias_antes = secuencias();
  EXPECT_EQ(rechazo(ruta, huella(ruta)), respaldos::no_coincide);
  EXPECT_EQ(estado(), antes);
  EXPECT_EQ(secuencias(), secuencias_antes);
}

TEST_F(Restauracion, LasClavesSunatQueEstaCuentaNoAbreSeQuitanYSeCuentan) {
  auto c = superusuario();
  exigir(c.ejecutar("INSERT INTO public.sire_claves (ruc, protegido) VALUES ($1, $2), ($3, $4)", ruc,
                    app::proteger_secreto("clave sunat propia").value(), "20100000002",
                    app::proteger_secreto("clave sunat ajena", admin().carpeta() / "otra-cuenta").value()));
  const fs::path ruta = crear_ok();
  const auto r = restaurar(ruta, huella(ruta));
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(Json::parse(r.valor)["reconfigurar"], 1);
  EXPECT_EQ(uno("SELECT string_agg(ruc, ',') FROM public.sire_claves"), ruc);
}

// Any role may take the maintenance lock: Ana's own database session holding it is ended
// once the wait runs out, and the restore goes on.
TEST_F(Restauracion, LaSesionDeUnaAsistenteConElBloqueoNoDetieneLaRestauracion) {
  const fs::path ruta = crear_ok();
  const std::string h = huella(ruta);
  auto ana = exigir(db::Conexion::conectar(parametros_zulk(auth::rol_de_usuario("ana"), auth::clave_de_rol("clave-de-ana"))));
  exigir(ana.ejecutar("SELECT pg_advisory_lock(540023, 1)"));
  const auto r = restaurar(ruta, h);
  EXPECT_TRUE(r.ok) << r.valor;
  EXPECT_FALSE(ana.ejecutar("SELECT 1"));
}

TEST_F(Restauracion, NadieEntraMientrasSeRestaura) {
  const fs::path ruta = crear_ok();
  const std::string h = huella(ruta);
  // The commit waits two seconds, with everything loaded.
  exigir(superusuario().ejecutar_guion(R"(
    CREATE FUNCTION public.esperar_al_confirmar() RETURNS trigger LANGUAGE plpgsql AS
      $$ BEGIN PERFORM pg_sleep(2); RETURN NULL; END $$;
    CREATE CONSTRAINT TRIGGER esperar_al_confirmar AFTER INSERT ON public.usuarios_sistema
      DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.username = 'admin')
      EXECUTE FUNCTION public.esperar_al_confirmar();)"));
  std::atomic<bool> hecho = false;
  std::thread restaurar_en_curso([&] {
    EXPECT_TRUE(restaurar(ruta, h).ok);
    hecho = true;
  });
  // A workstation: its login reaches the database as Ana's own role.
  Equipo otro;
  hacer_cliente(otro);
  // Ana's account is the same before and after: only the restore can refuse her.
  bool rechazada = false;
  while (!hecho && !rechazada) {
    const Json r = otro.entrar("ana", "clave-de-ana");
    rechazada = !r.is_object() && !hecho;
    if (r.is_object()) otro.llamar("cerrar_sesion");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  restaurar_en_curso.join();
  EXPECT_TRUE(rechazada);
  EXPECT_TRUE(otro.entrar("ana", "clave-de-ana").is_object());
}

}  // namespace
}  // namespace zulk::pruebas
