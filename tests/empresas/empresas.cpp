// Companies and periods through the dispatcher: who sees what, assignments, periods, the
// last place of work, editing and deletion.
#include <future>

#include "empresas/entorno_empresas.hpp"

namespace zulk::pruebas {
namespace {

class Empresas : public PruebaEmpresas {};

Json rucs(const Json& lista) {
  Json r = Json::array();
  for (const auto& e : lista) r.push_back(e["ruc"]);
  return r;
}

TEST_F(Empresas, UnAsistenteVeSoloLasAsignadasYUnJefeTodasPorNombreYRuc) {
  crear("20100000003", "vacio", "Beta");
  crear("20100000002", "vacio", "Alfa");
  crear("20100000001", "vacio", "Beta");
  auto asistente = estacion("ana", "asistente");
  auto jefe = estacion("jorge", "jefe");
  EXPECT_EQ(asistente->ok("empresas"), Json::array());
  EXPECT_EQ(rucs(jefe->ok("empresas")), Json({"20100000002", "20100000001", "20100000003"}));

  const std::string id = uno("SELECT id::text FROM public.usuarios_sistema WHERE username = 'ana'");
  for (int vez = 0; vez < 2; ++vez)  // granting twice is harmless
    admin().ok("asignar_empresa", {{"ruc", "20100000003"}, {"id", id}, {"permitir", true}});
  EXPECT_EQ(asistente->ok("empresas"), Json::parse(R"([{"ruc":"20100000003","razon_social":"Beta"}])"));
  EXPECT_EQ(admin().ok("operadores", {{"ruc", "20100000003"}}),
            Json::parse(R"([{"id":")" + id + R"(","nombre":"Nombre de ana","usuario":"ana","asignado":true}])"));
  EXPECT_EQ(admin().ok("operadores", {{"ruc", "20100000002"}})[0]["asignado"], false);

  // What the assistant may do on a company it sees, and what it may not.
  EXPECT_EQ(asistente->ok("cuentas_empresa", {{"ruc", "20100000003"}}), Json::array());
  EXPECT_EQ(mensaje(*asistente, "cuentas_empresa", {{"ruc", "20100000002"}}), "Sin acceso a esta empresa");
  EXPECT_EQ(mensaje(*asistente, "abrir_periodo", {{"ruc", "20100000002"}, {"ejercicio", 2024}, {"mes", 1}}),
            "Sin acceso a esta empresa");
  EXPECT_EQ(mensaje(*asistente, "ficha_contable", {{"ruc", "20100000002"}}),
            "no rows returned by a query that expected to return at least one row");
  EXPECT_EQ(mensaje(*asistente, "guardar_cuenta",
                    {{"ruc", "20100000003"}, {"codigo", "10"}, {"nombre", "Caja"}, {"editar", false},
                     {"configuracion", ficha_simple()}}),
            "Se requiere una cuenta administradora");
  EXPECT_EQ(mensaje(*asistente, "eliminar_cuenta", {{"ruc", "20100000003"}, {"codigo", "10"}}),
            "Se requiere una cuenta administradora");
  EXPECT_EQ(mensaje(*asistente, "operadores", {{"ruc", "20100000003"}}), "Se requiere una cuenta administradora");

  // After the company is unassigned, the remembered place is gone too.
  asistente->ok("recordar_empresa", {{"ruc", "20100000003"}});
  EXPECT_EQ(asistente->ok("recuperar_trabajo")["ruc"], "20100000003");
  for (int vez = 0; vez < 2; ++vez)  // revoking a missing assignment is harmless too
    admin().ok("asignar_empresa", {{"ruc", "20100000003"}, {"id", id}, {"permitir", false}});
  EXPECT_EQ(asistente->ok("recuperar_trabajo"), nullptr);
  EXPECT_EQ(asistente->ok("empresas"), Json::array());
}

TEST_F(Empresas, AsignarSoloAAsistentesActivos) {
  crear("20100000001");
  guardar(admin(), "ines", "asistente", "clave-ines", false);
  const std::string admin_id = uno("SELECT id::text FROM public.usuarios_sistema WHERE username = 'admin'");
  const std::string inactivo = uno("SELECT id::text FROM public.usuarios_sistema WHERE username = 'ines'");
  for (const std::string& id : {std::string("abc"), admin_id, inactivo})
    EXPECT_EQ(mensaje(admin(), "asignar_empresa", {{"ruc", "20100000001"}, {"id", id}, {"permitir", true}}),
              "Operador inválido")
        << id;
  // A text that is no UUID is refused before the session is looked at.
  admin().ok("cerrar_sesion");
  EXPECT_EQ(mensaje(admin(), "asignar_empresa", {{"ruc", "20100000001"}, {"id", "abc"}, {"permitir", true}}),
            "Operador inválido");
  EXPECT_EQ(mensaje(admin(), "asignar_empresa", {{"ruc", "20100000001"}, {"id", admin_id}, {"permitir", true}}),
            "Inicia sesión");
}

TEST_F(Empresas, AbrirPeriodos) {
  crear("20100000001", "vacio", "Comercial");
  struct Caso {
    int ejercicio, mes;
    const char* mensaje;
  } casos[] = {
      {2023, 1, "El período es anterior al ejercicio inicial"},
      {0, 13, "El período es anterior al ejercicio inicial"},
      {2024, 13, "Ejercicio o mes inválido"},
      {2024, 0, "Ejercicio o mes inválido"},
      {10000, 1, "Ejercicio o mes inválido"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(mensaje(admin(), "abrir_periodo", {{"ruc", "20100000001"}, {"ejercicio", c.ejercicio}, {"mes", c.mes}}),
              c.mensaje)
        << c.ejercicio << "/" << c.mes;
  EXPECT_EQ(admin().ok("abrir_periodo", {{"ruc", "20100000001"}, {"ejercicio", 2025}, {"mes", 3}}), "Comercial");
  EXPECT_EQ(admin().ok("abrir_periodo", {{"ruc", "20100000001"}, {"ejercicio", 2025}, {"mes", 3}}), "Comercial");
  EXPECT_EQ(uno("SELECT count(*) FROM public.periodos WHERE ruc = '20100000001'"), "13");
  EXPECT_EQ(admin().ok("recuperar_trabajo"),
            Json({{"ruc", "20100000001"}, {"ejercicio_inicial", 2024}, {"ejercicio", 2025}, {"mes", 3}}));

  // Moving the first year past the remembered period hides it although the row stays.
  EXPECT_EQ(admin().ok("editar_empresa",
                       {{"ruc", "20100000001"}, {"nombre", "Comercial"}, {"direccion", ""}, {"ejercicio", 2026}}),
            2026);
  EXPECT_EQ(admin().ok("recuperar_trabajo"), nullptr);
  EXPECT_EQ(uno("SELECT count(*) FROM public.ultimo_trabajo"), "1");
}

TEST_F(Empresas, SinPrimerEjercicioAceptaDesdeElAnioUno) {
  crear("20100000001");
  auto c = superusuario();
  exigir(c.ejecutar("UPDATE public.empresas SET ejercicio_inicial = NULL"));
  EXPECT_EQ(admin().ok("abrir_periodo", {{"ruc", "20100000001"}, {"ejercicio", 1}, {"mes", 1}}), "Empresa 20100000001");
  EXPECT_EQ(admin().ok("recuperar_trabajo")["ejercicio_inicial"], 1);
  EXPECT_EQ(admin().ok("ficha_contable", {{"ruc", "20100000001"}})["ejercicio_inicial"], nullptr);
}

TEST_F(Empresas, EditarNombreDireccionYPrimerEjercicio) {
  crear("20100000001");
  auto editar = [&](Json ejercicio, const std::string& nombre = "Nueva SAC") {
    Json a = {{"ruc", "20100000001"}, {"nombre", nombre}, {"direccion", "  "}};
    if (!ejercicio.is_discarded()) a["ejercicio"] = ejercicio;
    return admin().llamar("editar_empresa", a);
  };
  EXPECT_EQ(editar(Json(Json::value_t::discarded)).valor, "2024");
  EXPECT_EQ(editar(nullptr).valor, "2024");
  EXPECT_EQ(admin().ok("empresas")[0]["razon_social"], "Nueva SAC");
  EXPECT_EQ(admin().ok("ficha_contable", {{"ruc", "20100000001"}})["domicilio"], nullptr);
  EXPECT_EQ(editar(nullptr, " ").valor, R"("Ingresa la razón social")");
  EXPECT_EQ(editar(0).valor, R"("Ingresa un primer ejercicio entre 1 y 9999")");

  // A migrated month is a movement: the first year may not pass it.
  auto c = superusuario();
  exigir(c.ejecutar("UPDATE public.periodos SET migracion = '{}' WHERE ruc = '20100000001' AND mes = 5"));
  EXPECT_EQ(editar(2025).valor, R"("Hay comprobantes o documentos registrados en 2024. Elige ese año o uno anterior.")");
  EXPECT_EQ(editar(2020).valor, "2020");
  EXPECT_EQ(editar(2024).valor, "2024");
  EXPECT_EQ(mensaje(admin(), "editar_empresa",
                    {{"ruc", "20999999999"}, {"nombre", "X"}, {"direccion", ""}, {"ejercicio", nullptr}}),
            "La empresa ya no existe");
}

TEST_F(Empresas, EliminarQuitaEsquemaFilasYAsignaciones) {
  crear("20100000001", "base");
  crear("20100000002");
  auto asistente = estacion("ana", "asistente");
  const std::string id = uno("SELECT id::text FROM public.usuarios_sistema WHERE username = 'ana'");
  admin().ok("asignar_empresa", {{"ruc", "20100000001"}, {"id", id}, {"permitir", true}});
  asistente->ok("abrir_periodo", {{"ruc", "20100000001"}, {"ejercicio", 2024}, {"mes", 2}});

  EXPECT_EQ(mensaje(*asistente, "eliminar_empresa", {{"ruc", "20100000001"}}), "Se requiere una cuenta administradora");
  admin().ok("eliminar_empresa", {{"ruc", "20100000001"}});
  EXPECT_EQ(uno("SELECT (SELECT count(*) FROM pg_namespace WHERE nspname = 'empresa_20100000001') || '/' || "
                "(SELECT count(*) FROM public.periodos WHERE ruc = '20100000001') || '/' || "
                "(SELECT count(*) FROM public.subdiarios WHERE ruc = '20100000001') || '/' || "
                "(SELECT count(*) FROM public.plantillas_asiento WHERE ruc = '20100000001') || '/' || "
                "(SELECT count(*) FROM public.plantillas_instaladas WHERE ruc = '20100000001') || '/' || "
                "(SELECT count(*) FROM public.usuario_empresa) || '/' || "
                "(SELECT count(*) FROM public.ultimo_trabajo WHERE ruc = '20100000001')"),
            "0/0/0/0/0/0/0");
  EXPECT_EQ(mensaje(admin(), "eliminar_empresa", {{"ruc", "20100000001"}}), "La empresa ya no existe");
  EXPECT_EQ(rucs(admin().ok("empresas")), Json({"20100000002"}));
  EXPECT_EQ(admin().ok("cuentas_empresa", {{"ruc", "20100000002"}}), Json::array());
}

TEST_F(Empresas, DosPuestosALaVez) {
  crear("20100000001");
  auto otro = estacion("admin", "administrador");
  auto a_la_vez = [&](const std::string& comando, const Json& argumentos) {
    auto uno_ = std::async(std::launch::async, [&] { return admin().llamar(comando, argumentos); });
    auto dos = std::async(std::launch::async, [&] { return otro->llamar(comando, argumentos); });
    return std::pair{uno_.get(), dos.get()};
  };
  // Opening the same month from two stations: both succeed, one row.
  auto [p1, p2] = a_la_vez("abrir_periodo", {{"ruc", "20100000001"}, {"ejercicio", 2025}, {"mes", 6}});
  EXPECT_TRUE(p1.ok && p2.ok) << p1.valor << " " << p2.valor;
  EXPECT_EQ(uno("SELECT count(*) FROM public.periodos WHERE ejercicio = 2025"), "1");
  // Creating the same RUC: the second waits for the first and is refused.
  auto [c1, c2] = a_la_vez("crear_empresa", nueva_empresa("20100000002", "base"));
  EXPECT_NE(c1.ok, c2.ok) << c1.valor << " " << c2.valor;
  EXPECT_EQ((c1.ok ? c2 : c1).valor, R"("Ya existe una empresa con ese RUC")");
  EXPECT_EQ(admin().ok("cuentas_empresa", {{"ruc", "20100000002"}}).size(), 1961u);
}

TEST_F(Empresas, UnRucNoValidoNuncaLlegaAUnEsquema) {
  crear("20100000001");
  // Names that would change the statement if they reached it unquoted or unchecked.
  for (const std::string ruc : {"20100000001; DROP SCHEMA public", "x\" CASCADE --", "../2010000000"}) {
    EXPECT_EQ(mensaje(admin(), "cuentas_empresa", {{"ruc", ruc}}), "Sin acceso a esta empresa") << ruc;
    EXPECT_FALSE(admin().llamar("eliminar_cuenta", {{"ruc", ruc}, {"codigo", "10"}}).ok) << ruc;
  }
  EXPECT_EQ(uno("SELECT count(*) FROM public.empresas"), "1");
}

}  // namespace
}  // namespace zulk::pruebas
