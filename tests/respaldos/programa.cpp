// The schedule of automatic backups with an injected clock, the automatic pass against the
// real database, and the backups panel through the dispatcher.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "comun/dialogos_falsos.hpp"
#include "comun/hora.hpp"
#include "respaldos/automatica.hpp"
#include "respaldos/entorno_respaldos.hpp"
#include "respaldos/historial.hpp"
#include "respaldos/programa.hpp"

namespace zulk::pruebas {
namespace {

using Hora = std::chrono::system_clock::time_point;

// A local date and time.
Hora local(int anio, int mes, int dia, int h, int m) {
  std::tm tm{};
  tm.tm_year = anio - 1900, tm.tm_mon = mes - 1, tm.tm_mday = dia, tm.tm_hour = h, tm.tm_min = m, tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST(ProgramaRespaldos, LasCopiasVencenASuHoraYSeRecuperanTrasDosDias) {
  struct Caso {
    const char* que;
    std::optional<Hora> ultimo;
    Hora ahora;
    bool vence;
  };
  const Caso casos[] = {
      {"never, before the hour", std::nullopt, local(2024, 3, 10, 7, 0), false},
      {"never, at the hour", std::nullopt, local(2024, 3, 10, 8, 0), true},
      {"yesterday, before the hour", local(2024, 3, 9, 8, 0), local(2024, 3, 10, 7, 0), false},
      {"yesterday, at the hour", local(2024, 3, 9, 8, 0), local(2024, 3, 10, 8, 0), true},
      {"three days ago, before the hour", local(2024, 3, 7, 8, 0), local(2024, 3, 10, 7, 0), true},
      {"two days ago, before the hour", local(2024, 3, 8, 23, 0), local(2024, 3, 10, 0, 5), true},
      {"today already", local(2024, 3, 10, 8, 1), local(2024, 3, 10, 23, 0), false},
  };
  for (const auto& c : casos) {
    respaldos::Programa p;
    p.hora = "08:00";
    p.conservar = 3;
    if (c.ultimo) p.ultimo = comun::hora_rfc3339(*c.ultimo);
    const auto tareas = respaldos::tareas_pendientes(p, c.ahora).value();
    EXPECT_EQ(tareas.size(), c.vence ? 1u : 0u) << c.que;
  }
  // A company list, a company with its own schedule, and an unreadable last moment.
  respaldos::Programa p;
  p.hora = "08:00";
  p.conservar = 3;
  p.alcance = {comandos::Alcance::Empresas{{"20100000002", "20100000001"}}};
  p.individuales["20100000003"] = {"/tmp", "06:00", 2, "x"};
  p.por_empresa["20100000001"] = {{}, "no es una fecha"};
  const auto tareas = respaldos::tareas_pendientes(p, local(2024, 3, 10, 9, 0)).value();
  EXPECT_EQ(tareas, (std::vector<std::optional<std::string>>{"20100000002", "20100000001", "20100000003"}));
  EXPECT_TRUE(respaldos::tareas_pendientes(respaldos::Programa{}, local(2024, 3, 10, 9, 0)).value().empty());
  p.conservar = 0;
  EXPECT_EQ(respaldos::tareas_pendientes(p, local(2024, 3, 10, 9, 0)).error().texto, "Retención inválida.");
}

TEST(ProgramaRespaldos, RetirarConservaLasMasNuevasYNoSigueNombresAjenosNiEnlaces) {
  CarpetaTemporal carpeta{"zulk-programa-"};
  const fs::path d = carpeta.ruta;
  respaldos::Programa p;
  p.conservar = 3;
  for (int i = 1; i <= 5; ++i) {
    const std::string nombre = fmt::format("zulk-auto-2024031{}-080000-{:032}.zulk", i, i);
    if (i != 2) std::ofstream(d / nombre) << "x";  // the second is already gone
    p.propias.push_back(nombre);
  }
  ASSERT_TRUE(respaldos::retirar_copias_antiguas(p, d, std::nullopt));
  EXPECT_EQ(p.propias.size(), 3u);
  EXPECT_EQ(entradas(d).size(), 3u);
  EXPECT_EQ(p.propias.front(), entradas(d).front());

  struct Caso {
    const char* que;
    std::string nombre;
    bool enlace;
    std::string mensaje;
  };
  const Caso casos[] = {
      {"another series", "zulk-manual-20240310-080000-x.zulk", false, "Nombre de copia automática inválido."},
      {"a company's copy in the general series", "zulk-auto-empresa-20100000001-1.zulk", false,
       "Nombre de copia automática inválido."},
      {"a path", "../zulk-auto-1.zulk", false, "Nombre de copia automática inválido."},
      {"a link", "zulk-auto-enlace.zulk", true, "La copia anterior no es un archivo normal."},
  };
  std::ofstream(d / "fuera.zulk") << "x";
  for (const auto& c : casos) {
    if (c.enlace) fs::create_symlink(d / "fuera.zulk", d / c.nombre);
    respaldos::Programa q;
    q.conservar = 1;
    q.propias = {c.nombre, "zulk-auto-otra.zulk"};
    EXPECT_EQ(respaldos::retirar_copias_antiguas(q, d, std::nullopt).error().texto, c.mensaje) << c.que;
    EXPECT_EQ(q.propias.size(), 2u) << c.que;
  }
  EXPECT_TRUE(fs::exists(d / "fuera.zulk"));
}

TEST(ProgramaRespaldos, UnaEscrituraMuertaDejaElArchivoViejoOElNuevo) {
  CarpetaTemporal carpeta{"zulk-programa-choque-"};
  const fs::path d = carpeta.ruta;
  // Two schedules a writer alternates between, the second with a long notice so that each
  // write takes a little while.
  respaldos::Programa viejo, nuevo;
  viejo.hora = "08:00", viejo.conservar = 3;
  nuevo.hora = "21:15", nuevo.conservar = 7, nuevo.aviso = std::string(1 << 20, 'a');
  ASSERT_TRUE(respaldos::guardar_programa(viejo, d));
  std::mt19937 azar(26);
  std::uniform_int_distribution<int> instante(0, 20'000);
  for (int i = 0; i < 20; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (bool cual = true;; cual = !cual) (void)respaldos::guardar_programa(cual ? nuevo : viejo, d);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(instante(azar)));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const auto leido = respaldos::leer_programa(d);
    ASSERT_TRUE(leido) << "run " << i << ": " << leido.error().texto;
    EXPECT_TRUE(leido->conservar == 3 || (leido->conservar == 7 && leido->aviso == nuevo.aviso)) << "run " << i;
  }
}

class Automaticas : public PruebaRespaldo {
 protected:
  Contestacion programar(Json argumentos) {
    Json a = {{"carpeta", destino.string()}, {"hora", "08:00"}, {"conservar", 3}, {"clave", clave_respaldo},
              {"alcance", "servidor"}, {"individual", nullptr}};
    for (auto& [k, v] : argumentos.items()) a[k] = v;
    return admin().llamar("programar_respaldos", a);
  }
  std::string rechazo(Json argumentos) {
    auto r = programar(std::move(argumentos));
    EXPECT_FALSE(r.ok) << r.valor;
    return Json::parse(r.valor).get<std::string>();
  }
  respaldos::Programa programa() { return respaldos::leer_programa(admin().carpeta()).value(); }

  // One pass at `ahora` with the server's pool and the process's permit.
  void pasada(Hora ahora) {
    respaldos::OpcionesAutomaticas o{admin().carpeta(), [ahora] { return ahora; }, std::chrono::milliseconds(50)};
    respaldos::pasada_automatica(*admin().estado->pool_servidor.copiar(), admin().estado->permiso_operacion, o);
  }
  static std::vector<std::string> ordenadas(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  std::vector<std::string> copias() {
    std::vector<std::string> r;
    for (const auto& n : entradas(destino))
      if (n.starts_with("zulk-auto-")) r.push_back(n);
    return r;
  }
};

TEST_F(Automaticas, LasHorasLasRetencionesYLasClavesQueSeRechazan) {
  struct Caso {
    Json argumentos;
    std::string mensaje;
  };
  const std::string hora = "Revisa la hora elegida.";
  const Caso casos[] = {
      {{{"hora", "24:00"}}, hora},
      {{{"hora", "7:30"}}, hora},
      {{{"hora", "07:30 "}}, hora},
      {{{"conservar", 0}}, "Conserva entre 1 y 365 respaldos automáticos."},
      {{{"conservar", 366}}, "Conserva entre 1 y 365 respaldos automáticos."},
      {{{"clave", "once letras"}}, "Usa una contraseña de respaldo de 12 a 256 caracteres."},
      {{{"clave", std::string(257, 'a')}}, "Usa una contraseña de respaldo de 12 a 256 caracteres."},
      {{{"alcance", {{"empresas", Json::array()}}}}, "Selecciona al menos una empresa."},
      {{{"alcance", {{"empresas", {"2010000000"}}}}}, "Revisa el RUC de 11 dígitos."},
      {{{"alcance", {{"empresas", {ruc, ruc}}}}}, "Hay empresas repetidas en la selección."},
      {{{"alcance", {{"empresas", {"20999999999"}}}}},
       "Alguna empresa seleccionada ya no existe. Actualiza la lista y revisa los RUC."},
      {{{"individual", "20100000001"}, {"hora", nullptr}}, "Esta empresa no tiene un horario propio."},
  };
  for (const auto& c : casos) EXPECT_EQ(rechazo(c.argumentos), c.mensaje) << c.argumentos.dump();
  EXPECT_FALSE(fs::exists(admin().carpeta() / respaldos::archivo_programa));
  for (const char* h : {"00:00", "23:59"}) EXPECT_TRUE(programar({{"hora", h}}).ok) << h;
  // The file is pretty-printed, keys in their order, and the password is never in it.
  std::ifstream f(admin().carpeta() / respaldos::archivo_programa);
  const std::string texto((std::istreambuf_iterator<char>(f)), {});
  EXPECT_TRUE(texto.starts_with("{\n  \"carpeta\": ")) << texto;
  EXPECT_EQ(texto.find(clave_respaldo), std::string::npos);
  EXPECT_EQ(respaldos::leer_historial_respaldos(admin().carpeta()).value().front().accion, "Programar copia general");
}

TEST_F(Automaticas, UnHorarioPropioSaleDeLaListaYLaUltimaApagaLaGeneral) {
  empresa("20100000002", "USD");
  ASSERT_TRUE(programar({{"alcance", {{"empresas", {ruc, "20100000002"}}}}}).ok);
  ASSERT_TRUE(programar({{"individual", "20100000002"}, {"hora", "06:00"}}).ok);
  auto p = programa();
  EXPECT_EQ(std::get<comandos::Alcance::Empresas>(p.alcance.valor).rucs, std::vector<std::string>{ruc});
  EXPECT_EQ(p.individuales.at("20100000002").hora, "06:00");
  EXPECT_EQ(rechazo({{"alcance", {{"empresas", {"20100000002"}}}}}),
            "Una empresa ya tiene un horario propio. Revisa la selección.");
  ASSERT_TRUE(programar({{"individual", ruc}, {"hora", "07:00"}}).ok);
  p = programa();
  EXPECT_FALSE(p.hora);
  EXPECT_TRUE(std::holds_alternative<comandos::Alcance::Servidor>(p.alcance.valor));
  // Switching the general schedule off keeps its folder and count.
  ASSERT_TRUE(programar({{"hora", "09:00"}}).ok);
  ASSERT_TRUE(programar({{"hora", nullptr}, {"conservar", 5}}).ok);
  p = programa();
  EXPECT_FALSE(p.hora);
  EXPECT_FALSE(p.protegida);
  EXPECT_EQ(p.carpeta, destino.string());
  EXPECT_EQ(p.conservar, 5u);
  EXPECT_EQ(respaldos::leer_historial_respaldos(admin().carpeta()).value().front().accion, "Desactivar copias");
}

TEST_F(Automaticas, LaPasadaCopiaPodaReintentaYCedeElPermiso) {
  ASSERT_TRUE(programar({{"conservar", 2}}).ok);
  // A manual backup holds the permit: the pass is skipped.
  {
    auto permiso = admin().estado->permiso_operacion.intentar();
    pasada(local(2024, 3, 10, 8, 30));
    EXPECT_TRUE(copias().empty());
  }
  // Three days in a row, then a catch-up two days later before the hour.
  for (const auto ahora : {local(2024, 3, 10, 8, 30), local(2024, 3, 10, 9, 30), local(2024, 3, 11, 8, 0),
                           local(2024, 3, 14, 7, 0)})
    pasada(ahora);
  const auto p = programa();
  EXPECT_EQ(ordenadas(p.propias), copias());
  EXPECT_EQ(copias().size(), 2u);  // three made, the oldest pruned
  ASSERT_TRUE(p.ultimo);
  EXPECT_EQ(*comun::leer_rfc3339(*p.ultimo), local(2024, 3, 14, 7, 0));
  EXPECT_FALSE(p.aviso);
  const auto historial = respaldos::leer_historial_respaldos(admin().carpeta()).value();
  EXPECT_EQ(historial.front().accion, "Respaldo automático");
  EXPECT_EQ(historial.front().responsable, "Servidor");
  EXPECT_TRUE(historial.front().correcto);
  EXPECT_EQ(std::count_if(historial.begin(), historial.end(), [](const auto& e) { return e.accion == "Respaldo automático"; }),
            3);

  // The folder goes: the job fails, is not tried again for 600 seconds, and says why.
  fs::rename(destino, destino.string() + "-fuera");
  pasada(local(2024, 3, 15, 8, 0));
  auto q = programa();
  ASSERT_TRUE(q.aviso);
  EXPECT_EQ(*q.aviso, "15/03/2024 08:00 · Respaldo automático · La carpeta de respaldos no está disponible. Revisa la unidad o elige otro destino.")
      << *q.aviso;
  EXPECT_EQ(std::get<0>(q.reintentos.at("servidor")), std::chrono::system_clock::to_time_t(local(2024, 3, 15, 8, 0)) + 600);
  fs::rename(destino.string() + "-fuera", destino);
  pasada(local(2024, 3, 15, 8, 9));
  EXPECT_EQ(copias().size(), 2u) << "held back";
  pasada(local(2024, 3, 15, 8, 10));
  q = programa();
  EXPECT_FALSE(q.aviso);
  EXPECT_TRUE(q.reintentos.empty());
  EXPECT_EQ(ordenadas(q.propias), copias());
}

TEST_F(Automaticas, LaTareaCorreSolaYTerminaConElPool) {
  ASSERT_TRUE(programar({}).ok);
  auto pool = admin().estado->pool_servidor.copiar();
  respaldos::iniciar_respaldos_automaticos(*admin().estado, pool,
                                           {admin().carpeta(), [] { return local(2024, 3, 10, 9, 0); },
                                            std::chrono::milliseconds(50)});
  for (int i = 0; i < 200 && copias().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(copias().size(), 1u);
  pool->cerrar();
}

TEST_F(Automaticas, ElPanelMuestraArchivosHistorialYAvisos) {
  const fs::path manual = crear_ok();
  std::ofstream(admin().carpeta() / "Respaldos" / "otro.txt") << "x";
  fs::create_directories(admin().carpeta() / "Respaldos" / "carpeta.zulk");
  Json panel = admin().ok("panel_respaldos");
  EXPECT_EQ(panel["local"], (admin().carpeta() / "Respaldos").string());
  EXPECT_TRUE(panel["carpeta"].is_null());
  EXPECT_TRUE(panel["archivos"].empty()) << panel["archivos"];
  EXPECT_EQ(panel["empresas"], Json::parse(R"([{"ruc":"20100000001","razon_social":"Empresa 20100000001"}])"));
  EXPECT_EQ(panel["actividad"].size(), 1u);
  ASSERT_TRUE(programar({}).ok);
  panel = admin().ok("panel_respaldos");
  ASSERT_EQ(panel["archivos"].size(), 1u);
  EXPECT_EQ(panel["archivos"][0]["ruta"], manual.string());
  EXPECT_EQ(panel["archivos"][0]["bytes"], fs::file_size(manual));
  EXPECT_EQ(panel["hora"], "08:00");
  // A scheduled folder that is gone is a notice, not a failure.
  fs::rename(destino, destino.string() + "-fuera");
  panel = admin().ok("panel_respaldos");
  EXPECT_EQ(panel["aviso"], "Carpeta no disponible · " + destino.string());
  fs::rename(destino.string() + "-fuera", destino);
  // A damaged history is a notice too.
  std::ofstream(admin().carpeta() / respaldos::archivo_historial) << "[{";
  panel = admin().ok("panel_respaldos");
  EXPECT_TRUE(panel["actividad"].empty());
  EXPECT_EQ(panel["aviso"], "No se pudo consultar el historial local de respaldos.");

  // Only the local folder and the scheduled ones open, through the window's shell.
  auto dialogos = std::make_shared<DialogosFalsos>();
  plataforma::instalar_dialogos(dialogos);
  EXPECT_EQ(mensaje(admin(), "abrir_respaldos", {{"ruta", "/tmp"}}), "Elige una carpeta programada.");
  EXPECT_TRUE(dialogos->carpetas_abiertas.empty());
  admin().ok("abrir_respaldos", {{"ruta", (admin().carpeta() / "Respaldos").string()}});
  admin().ok("abrir_respaldos", {{"ruta", destino.string()}});
  EXPECT_EQ(dialogos->carpetas_abiertas,
            (std::vector<fs::path>{admin().carpeta() / "Respaldos", destino}));
  plataforma::instalar_dialogos(std::make_shared<plataforma::SinDialogos>());
  EXPECT_EQ(mensaje(admin(), "abrir_respaldos", {{"ruta", destino.string()}}), "No se pudo abrir la carpeta.");
}

}  // namespace
}  // namespace zulk::pruebas
