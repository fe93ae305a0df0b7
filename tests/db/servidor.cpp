// The embedded server: first start, restart, a server left behind, a taken port, foreign
// or damaged data folders.
#include "db/servidor.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>

#include "db/acceso.hpp"
#include "db/conexion.hpp"
#include "entorno.hpp"

namespace zulk::db {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pruebas::exigir;

// The port comes from the running server and not from the options. The password must be the one
// the data folder was created with, since the server stores it only as a SCRAM hash.
Conexion conectar(const ServidorEmbebido& s, const std::string& clave, const std::string& base = "zulk") {
  Parametros p;
  p.puerto = s.puerto();
  p.base = base;
  p.usuario = "postgres";
  p.clave = clave;
  return exigir(Conexion::conectar(p));
}

// First column of the first row, as text: a boolean arrives as "t" and a count as "0". The copy
// into a std::string is made while the temporary result is still alive, so the caller holds
// nothing that points into it.
std::string uno(Conexion& c, const std::string& sql) { return std::string(exigir(c.ejecutar(sql)).texto(0, 0)); }

// Every file of a folder with its size and modification time: "left as it was".
std::map<std::string, std::string> foto(const fs::path& carpeta) {
  // Keys are paths relative to the folder, in map order, so two photos compare with ==. The folder
  // itself is not an entry, only what lies below it: a file added at the top level shows up as a
  // new key and not as a changed time of the root.
  std::map<std::string, std::string> f;
  for (const auto& e : fs::recursive_directory_iterator(carpeta)) {
    // lstat describes a symbolic link itself and not its target. The nanoseconds in the time
    // matter: a file rewritten with the same size within the same second still gets a different
    // text.
    struct stat st{};
    lstat(e.path().c_str(), &st);
    f[e.path().lexically_relative(carpeta).string()] =
        std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return f;
}

// Sets an environment variable for the life of the object and then puts back what was there. The
// change is seen by the whole process, child processes included. The name is kept as a bare
// pointer, so it must outlive the object, as a literal does.
class Variable {
 public:
  Variable(const char* nombre, const std::string& valor) : nombre_(nombre) {
    // Copied before setenv, because the pointer getenv returns may stop being valid once the
    // variable is changed.
    if (const char* v = std::getenv(nombre)) antes_ = v;
    setenv(nombre, valor.c_str(), 1);
  }
  // An empty optional means the variable did not exist, so it is removed again. One that was set
  // to an empty string comes back as set and empty.
  ~Variable() {
    if (antes_) setenv(nombre_, antes_->c_str(), 1);
    else unsetenv(nombre_);
  }

 private:
  const char* nombre_;
  std::optional<std::string> antes_;
};

// Two starts with the same options. The first finds neither engine nor data; the second has to use
// both as they are, which the table created in between and the inode of the postgres program show.
TEST(Servidor, PrimerArranqueInstalaTodoYElSegundoReusaLasCarpetas) {
  pruebas::CarpetaTemporal casa;
  const fs::path tmp = casa.ruta / "tmp";
  fs::create_directories(tmp);
  // Declared after casa, so TMPDIR is restored before the temporary folder is destroyed. The
  // folder starts empty, which is what lets the is_empty check further down notice a leftover.
  Variable tmpdir("TMPDIR", tmp.string());
  OpcionesServidor o;
  o.datos = casa.ruta / "config" / "pgdata";
  o.carpeta_motores = casa.ruta / "data";
  o.distribucion = pruebas::archivo_motor();
  o.clave = pruebas::aleatorio();
  o.puerto = pruebas::puerto_libre();
  const auto cuenta = pruebas::cuenta();

  // These two live outside the block because the second start is compared with them after the
  // first server is gone.
  ino_t motor_ino = 0;
  pid_t primero = 0;
  {
    // The block ends the first connection and the first handle before the same folder is started
    // again.
    auto s = exigir(iniciar_servidor_bd(o));
    primero = s->pid();
    auto c = conectar(*s, o.clave);
    // The production settings: durable, loopback only, no Unix socket, SCRAM, ICU es-PE.
    EXPECT_EQ(uno(c, "SHOW fsync"), "on");
    EXPECT_EQ(uno(c, "SHOW listen_addresses"), "127.0.0.1");
    EXPECT_EQ(uno(c, "SHOW unix_socket_directories"), "");
    EXPECT_EQ(uno(c, "SHOW password_encryption"), "scram-sha-256");
    EXPECT_EQ(uno(c, "SHOW lc_messages"), "C");
    // Spanish rules make ñ a letter of its own after n and let case decide only between otherwise
    // equal words: nube, Nuñez, Ñandú, Oca. Plain byte order would give Nuñez, Oca, nube, Ñandú.
    EXPECT_EQ(uno(c, "SELECT string_agg(x, ' ' ORDER BY x) FROM unnest(ARRAY['Oca','Ñandú','nube','Nuñez']) x"),
              "nube Nuñez Ñandú Oca");
    EXPECT_EQ(uno(c, "SELECT rolpassword LIKE 'SCRAM-SHA-256$%' FROM pg_authid WHERE rolname = 'postgres'"), "t");
    // The mark the second start looks for: a folder created anew would not have this table.
    exigir(c.ejecutar_guion("CREATE TABLE sigue_aqui (x int)"));

    struct stat st{};
    // An assertion and not an expectation, because the lines below read st, which stays zeroed
    // when stat fails.
    ASSERT_EQ(stat(o.datos.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, cuenta.uid);
    // The mask drops the file type bits and leaves the permissions. PostgreSQL refuses to start on
    // a data folder that is open to other users.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((o.carpeta_motores / "18.4.0" / "bin" / "postgres").c_str(), &st), 0);
    // A postgres program unpacked again as a new file would have another inode number, even with
    // identical content.
    motor_ino = st.st_ino;
    const std::string reglas = pruebas::leer_archivo(o.datos / "pg_hba.conf");
    // Applying the rules to what the start wrote must change nothing, so later starts without
    // office mode do not pile up edits in the file.
    EXPECT_EQ(texto_pg_hba(reglas, false), reglas);
    // Nothing temporary left: neither beside pgdata nor the password file.
    for (const auto& e : fs::directory_iterator(o.datos.parent_path())) {
      EXPECT_EQ(e.path(), o.datos);
    }
    EXPECT_TRUE(fs::is_empty(tmp));
    // The explicit stop reports its result, unlike the destructor used at the end of the test. A
    // clean shutdown also removes postmaster.pid, so that file staying behind would mean the
    // server was cut off.
    exigir(s->detener());
    EXPECT_FALSE(vivo(primero));
    EXPECT_FALSE(fs::exists(o.datos / "postmaster.pid"));
  }

  auto s = exigir(iniciar_servidor_bd(o));
  EXPECT_NE(s->pid(), primero);
  auto c = conectar(*s, o.clave);
  EXPECT_EQ(uno(c, "SELECT count(*) FROM sigue_aqui"), "0");
  struct stat st{};
  stat((o.carpeta_motores / "18.4.0" / "bin" / "postgres").c_str(), &st);
  EXPECT_EQ(st.st_ino, motor_ino);
  // Taken before reset, since the handle can no longer be asked afterwards.
  const pid_t pid = s->pid();
  s.reset();  // releasing the handle stops the server
  EXPECT_FALSE(vivo(pid));
}

// Gives each test its own data folder inside a temporary one, so a test can damage, kill or lock
// it without touching the next.
class ServidorCopia : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first because it returns the password that belongs to the copied folder, and the
    // options below need it.
    clave = pruebas::copiar_semilla(casa.ruta / "pgdata");
    o = pruebas::opciones_de_prueba(casa.ruta / "pgdata", clave);
  }
  pruebas::CarpetaTemporal casa;
  std::string clave;
  OpcionesServidor o;
};

TEST_F(ServidorCopia, UnServidorQueQuedoEnMarchaNoImpideArrancar) {
  const auto cuenta = pruebas::cuenta();
  const Motor motor{pruebas::carpeta_motores() / "18.4.0", *leer_semver("18.4.0"), true};

  // The state a program leaves when it is killed: its server still runs on the folder.
  exigir(abrir_camino(cuenta, o.datos));
  // Launched directly, so no ServidorEmbebido owns this process. Its port is chosen apart from
  // o.puerto: what the start has to notice is that the folder is in use.
  auto huerfano = exigir(lanzar(cuenta,
                                {motor.programa("postgres").string(), "-D", o.datos.string(), "-p",
                                 std::to_string(pruebas::puerto_libre()), "-c", "listen_addresses=127.0.0.1",
                                 "-c", "unix_socket_directories="},
                                o.datos / "start.log"));
  // PostgreSQL writes its state into postmaster.pid and "ready" appears once it accepts
  // connections. The wait lasts at most 500 rounds of 10 ms, about five seconds, plus the time of
  // the reads.
  for (int i = 0; i < 500 && !pruebas::leer_archivo(o.datos / "postmaster.pid").contains("ready"); ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(vivo(huerfano)) << pruebas::leer_archivo(o.datos / "start.log");

  auto s = exigir(iniciar_servidor_bd(o));
  // The start ends the old server and does not adopt it: the old process is gone and the handle
  // carries another pid.
  EXPECT_FALSE(vivo(huerfano));
  EXPECT_NE(s->pid(), huerfano);
  auto c = conectar(*s, clave);
  EXPECT_EQ(uno(c, "SELECT 1"), "1");
}

// kill -9 of the postmaster: the watcher starts it again on the same folder, crash recovery
// keeps every committed row, and new connections work without any call of ours.
TEST_F(ServidorCopia, SiElServidorMuereSeLevantaSoloSobreLosMismosDatos) {
  o.sincronizar = true;  // commits durable as in production
  auto s = exigir(iniciar_servidor_bd(o));
  {
    auto c = conectar(*s, clave);
    exigir(c.ejecutar_guion("CREATE TABLE guardado (x int); INSERT INTO guardado SELECT generate_series(1, 1000);"));
  }
  // This connection stays open across the crash on purpose. Its row -1 is never committed, so
  // recovery must leave 1000 rows and not 1001, and the broken connection is used again below to
  // check the error text.
  auto en_curso = conectar(*s, clave);
  exigir(en_curso.comenzar());
  exigir(en_curso.ejecutar("INSERT INTO guardado VALUES (-1)"));
  // Kept in a variable because s->pid() gives the new process once the watcher has restarted the
  // server.
  const pid_t caido = s->pid();
  // SIGKILL cannot be caught, so the postmaster gets no chance to shut down in order and the next
  // start has to recover from the write-ahead log.
  ASSERT_EQ(kill(caido, SIGKILL), 0);

  const auto fin = std::chrono::steady_clock::now() + 60s;
  // Starts out as an error only so that the variable exists before the loop; the first attempt
  // overwrites it.
  std::expected<Conexion, ErrorBd> c = std::unexpected(ErrorBd{});
  for (;;) {
    Parametros p;
    p.puerto = s->puerto();
    p.base = "zulk";
    p.usuario = "postgres";
    p.clave = clave;
    // Failed attempts are expected while the server is down or still recovering, so the result is
    // kept and not passed to exigir. The deadline is looked at after the attempt, so one is made
    // even if time has run out.
    c = Conexion::conectar(p);
    if (c || std::chrono::steady_clock::now() > fin) break;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(c) << mensaje_de_error(c.error()) << "\n" << pruebas::leer_archivo(o.datos / "start.log");
  EXPECT_EQ(uno(*c, "SELECT count(*) FROM guardado"), "1000") << "the uncommitted row is gone, the rest stays";
  EXPECT_NE(s->pid(), caido);
  // Counts restarts of the server, not attempts to connect: the loop above may have failed many
  // times and this is still 1.
  EXPECT_EQ(s->reinicios(), 1);
  // The transaction open at the crash fails in Spanish.
  auto r = en_curso.ejecutar("SELECT 1");
  ASSERT_FALSE(r);
  EXPECT_EQ(mensaje_de_error(r.error()), "Se perdió la conexión con la base de datos. Vuelve a intentarlo.");

  const pid_t nuevo = s->pid();
  exigir(s->detener());
  EXPECT_FALSE(vivo(nuevo));
  EXPECT_EQ(s->reinicios(), 1) << "a stop asked for is not a crash";
}

// The lock file names a pid in both rounds, but no server runs on the folder. The start has to
// tell this apart from the server left running in the earlier test.
TEST_F(ServidorCopia, UnArchivoDeBloqueoViejoNoImpideArrancar) {
  // A process that is gone, and one that lives but is not a server of this folder.
  pid_t muerto = fork();
  // _exit leaves the child at once, without running the exit handlers or flushing the output
  // buffers it inherited from the test program.
  if (muerto == 0) _exit(0);
  // Reaps the child. Until then it would remain as a zombie whose pid still exists, and the case
  // would not be that of a vanished process.
  waitpid(muerto, nullptr, 0);
  for (pid_t pid : {muerto, getpid()}) {
    // The lines follow PostgreSQL's own order: pid, data folder, start time, port. The stream is a
    // temporary, so the file is written and closed before the start reads it.
    std::ofstream(o.datos / "postmaster.pid") << pid << "\n" << o.datos.string() << "\n1700000000\n5433\n";
    // Destroyed at the end of each round, which stops the server and frees folder and port for the
    // second pid.
    auto s = iniciar_servidor_bd(o);
    ASSERT_TRUE(s) << pid << ": " << pruebas::texto_de(s.error());
    auto c = conectar(**s, clave);
    EXPECT_EQ(uno(c, "SELECT 1"), "1");
  }
  // The second lock file named this very test process. A start that ended whatever pid it found
  // there would have ended the test.
  EXPECT_TRUE(vivo(getpid()));
}

TEST_F(ServidorCopia, ElPuertoOcupadoFallaConElMensajeYSinTocarLosDatos) {
  // Owns the socket until the end of the test, so the port stays taken during the whole start.
  plataforma::Descriptor ocupante(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(o.puerto);
  ASSERT_EQ(bind(ocupante.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // Listening matters: on Linux a bound socket that does not listen can share its address with
  // another when both set SO_REUSEADDR, while a listening one makes the second bind fail.
  ASSERT_EQ(listen(ocupante.get(), 1), 0);
  exigir(ajustar_pg_hba(o.datos, false));  // the rules as a start writes them
  // Removed so that the text read below can only come from this attempt, and so that the first
  // photo does not contain the file.
  fs::remove(o.datos / "start.log");
  // Taken after the rules are adjusted. The other way round, the start's own rewrite of
  // pg_hba.conf could look like a change to the data.
  auto antes = foto(o.datos);

  auto r = iniciar_servidor_bd(o);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensaje, "No se pudo iniciar PostgreSQL =18.4.0 en el puerto " + std::to_string(o.puerto) +
                                   ". Revisa " + (o.datos / "start.log").string());
  const std::string registro = pruebas::leer_archivo(o.datos / "start.log");
  EXPECT_NE(registro.find("Address already in use"), std::string::npos) << registro;
  auto despues = foto(o.datos);
  // The log is the one file a failed start may add; everything else must match in size and time.
  despues.erase("start.log");
  EXPECT_EQ(antes, despues);
}

TEST_F(ServidorCopia, ModoOficinaEscuchaEnLaRedYRechazaALosOperadores) {
  struct Caso {
    bool oficina;
    const char* escucha;
  };
  // Both rounds use the same folder, first without and then with office mode, so the second start
  // has to add the block to a pg_hba.conf that already exists.
  for (const Caso caso : {Caso{false, "127.0.0.1"}, Caso{true, "*"}}) {
    o.oficina = caso.oficina;
    auto s = exigir(iniciar_servidor_bd(o));
    auto c = conectar(*s, clave);
    EXPECT_EQ(uno(c, "SHOW listen_addresses"), caso.escucha);
    const std::string reglas = pruebas::leer_archivo(o.datos / "pg_hba.conf");
    // The position counts, not just the presence: PostgreSQL applies the first rule that matches,
    // so a refusal placed below a general permission would have no effect.
    EXPECT_EQ(reglas.starts_with(bloque_rechazo), caso.oficina);
  }
}

class DatosExistentes : public ::testing::Test {
 protected:
  // A stand-in data folder: the checks come before anything reads or writes more.
  fs::path datos(const std::optional<std::string>& pg_version, bool con_conf) {
    // No value leaves PG_VERSION out, while an empty string writes an empty file; the two lead to
    // different messages. The folder is only added to, so callers that want a fresh one remove it
    // first.
    const fs::path d = casa.ruta / "pgdata";
    fs::create_directories(d);
    if (pg_version) std::ofstream(d / "PG_VERSION") << *pg_version;
    if (con_conf) std::ofstream(d / "postgresql.conf") << "";
    std::ofstream(d / "pg_hba.conf") << "host all all 127.0.0.1/32 scram-sha-256\n";
    return d;
  }
  // An engine made of empty files, enough for a check that looks at names and presence. Without
  // pg_ctl it stands for an incomplete installation.
  void motor(const std::string& nombre, bool con_pg_ctl = true) {
    fs::create_directories(casa.ruta / "motores" / nombre / "bin");
    std::ofstream(casa.ruta / "motores" / nombre / "bin/postgres") << "";
    if (con_pg_ctl) std::ofstream(casa.ruta / "motores" / nombre / "bin/pg_ctl") << "";
  }
  // The path does not exist, so a check that accepts this engine has not needed to find its files.
  // Its major version, 18, is what PG_VERSION is compared with.
  const Motor propio{"/nada/18.4.0", *leer_semver("18.4.0"), true};
  pruebas::CarpetaTemporal casa;
};

TEST_F(DatosExistentes, LaVersionDePgVersionSeLeeConRigor) {
  const std::string invalida = "La versión de PostgreSQL de la base existente es inválida";
  struct Caso {
    std::optional<std::string> contenido;
    bool con_conf;
    std::string error;  // empty: accepted
  };
  // Surrounding blanks and a plus sign are accepted, so " +18 \n" reads as 18. A decimal part, a
  // minus sign, a lone sign or 23 digits, more than 64 bits hold, are all invalid and not cut down
  // to something usable.
  const Caso casos[] = {
      {"18\n", true, ""},
      {" +18 \n", true, ""},
      {"18.0", true, invalida},
      {"", true, invalida},
      {"+", true, invalida},
      {"-18", true, invalida},
      {"99999999999999999999999", true, invalida},
      {std::nullopt, true, "No se pudo leer PG_VERSION de la base existente. Revisa la carpeta de datos de Zulk"},
      {"18", false, "Falta postgresql.conf en la base existente. Revisa la carpeta de datos de Zulk"},
  };
  for (const auto& caso : casos) {
    // Without this the PG_VERSION or postgresql.conf of the previous case would remain, and the
    // cases with a missing file would test nothing.
    fs::remove_all(casa.ruta / "pgdata");
    auto r = comprobar_version_datos(datos(caso.contenido, caso.con_conf), casa.ruta / "motores", propio);
    if (caso.error.empty()) {
      ASSERT_TRUE(r) << caso.contenido.value_or("(none)");
      EXPECT_EQ(r->carpeta, propio.carpeta);
    } else {
      ASSERT_FALSE(r) << caso.contenido.value_or("(none)");
      EXPECT_EQ(r.error().mensaje, caso.error);
    }
  }
}

TEST_F(DatosExistentes, OtraVersionMayorArrancaConElMotorInstaladoMasNuevo) {
  const auto d = datos("17\n", true);
  const std::string sin_motor = "Esta base requiere PostgreSQL 17. Restaura el motor de esa versión en " +
                                (casa.ruta / "motores").string() + " sin reemplazar pgdata.";
  auto r = comprobar_version_datos(d, casa.ruta / "motores", propio);  // no engines folder at all
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensaje, sin_motor);

  // None of the three will do: the first is a prerelease, 17.4.0 lacks pg_ctl and 18.4.0 is
  // another major version. The answer stays the same as with no folder at all.
  motor("17.3.0-beta1");
  motor("17.4.0", false);
  motor("18.4.0");
  r = comprobar_version_datos(d, casa.ruta / "motores", propio);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensaje, sin_motor);

  // Now two complete engines of version 17 exist and the higher one wins. 17.4.0 is still there
  // and is higher, but stays out for lack of pg_ctl.
  motor("17.1.0");
  motor("17.3.0");
  r = comprobar_version_datos(d, casa.ruta / "motores", propio);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->carpeta, casa.ruta / "motores" / "17.3.0");
  EXPECT_EQ(r->requisito(), "=17.3.0");
  EXPECT_FALSE(r->propio);  // used as it is, never unpacked over
}

TEST_F(DatosExistentes, UnaCarpetaAjenaODanadaQuedaComoEstaba) {
  struct Caso {
    std::optional<std::string> pg_version;
    bool con_conf;
    std::string mensaje;
  };
  // The first message names the shared engines folder of the tests, so this case needs that folder
  // to hold no usable version 17.
  const Caso casos[] = {
      {"17\n", true,
       "Esta base requiere PostgreSQL 17. Restaura el motor de esa versión en " + pruebas::carpeta_motores().string() +
           " sin reemplazar pgdata."},
      {std::nullopt, false, "No se pudo leer PG_VERSION de la base existente. Revisa la carpeta de datos de Zulk"},
      {"dieciocho", true, "La versión de PostgreSQL de la base existente es inválida"},
      {"18", false, "Falta postgresql.conf en la base existente. Revisa la carpeta de datos de Zulk"},
  };
  for (const auto& caso : casos) {
    fs::remove_all(casa.ruta / "pgdata");
    const auto d = datos(caso.pg_version, caso.con_conf);
    const auto antes = foto(d);
    auto r = iniciar_servidor_bd(pruebas::opciones_de_prueba(d, "clave"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensaje, caso.mensaje);
    // The photo also lists new files, so even a start.log or a lock file left in the refused
    // folder would make this fail.
    EXPECT_EQ(foto(d), antes);
  }
}

// An engine folder whose programs are small scripts, to make initdb fail on purpose.
TEST(ServidorMotorExterno, UnaInicializacionFallidaNoDejaCarpetaDeDatos) {
  pruebas::CarpetaTemporal casa;
  const fs::path motor = casa.ruta / "motor";
  fs::create_directories(motor / "bin");
  // Mode 0755, so the script can also be run by another account than the one that wrote it, as
  // happens when the tests run as root.
  auto guion = [&](const char* nombre, const std::string& cuerpo) {
    std::ofstream(motor / "bin" / nombre) << "#!/bin/sh\n" << cuerpo << "\n";
    fs::permissions(motor / "bin" / nombre, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                                fs::perms::group_read | fs::perms::others_read);
  };
  guion("pg_ctl", "exit 0");
  guion("initdb", "echo 'initdb: error: falla de prueba' >&2; exit 1");
  struct Caso {
    const char* version;
    const char* mensaje;
  };
  // Both engines fail, at different points. 18.4 gets as far as initdb, which exits with 1; 15.8
  // is turned down earlier, with the message about preparing the engine.
  for (const Caso caso : {Caso{"postgres (PostgreSQL) 18.4", "No se pudo inicializar PostgreSQL"},
                          Caso{"postgres (PostgreSQL) 15.8 (Debian 15.8-0+deb12u1)", "No se pudo preparar PostgreSQL"}}) {
    // Rewritten in each round. The single quotes keep the shell from reading the parentheses of
    // the version text as syntax.
    guion("postgres", std::string("echo '") + caso.version + "'");
    auto o = pruebas::opciones_de_prueba(casa.ruta / "config" / "pgdata", "clave");
    o.motor = motor;
    auto r = iniciar_servidor_bd(o);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensaje, caso.mensaje) << r.error().causa;
    EXPECT_FALSE(fs::exists(o.datos));
    // The parent folder may or may not have been created by then. If it was, it must be empty,
    // without a half-made data folder under another name.
    if (fs::exists(casa.ruta / "config")) {
      EXPECT_TRUE(fs::is_empty(casa.ruta / "config"));
    }
  }
}

TEST(ServidorDatos, RutaDeDatosInvalida) {
  // No path, the root itself, and two paths with characters that mean something inside quotes or
  // to a shell. They are refused with one message, whatever the reason.
  for (const char* ruta : {"", "/", "/tmp/con\"comillas/pgdata", "/tmp/con$(x)/pgdata"}) {
    auto r = iniciar_servidor_bd(pruebas::opciones_de_prueba(ruta, "clave"));
    ASSERT_FALSE(r) << ruta;
    EXPECT_EQ(r.error().mensaje, "Directorio de datos inválido") << ruta;
  }
}

TEST(ServidorCuenta, SinLaCuentaDelMotorLoDiceEnUnaFrase) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs the engine under another account";
  auto o = pruebas::opciones_de_prueba("/tmp/zulk-sin-cuenta/pgdata", "clave");
  o.cuenta = "zulk-no-existe";
  auto r = iniciar_servidor_bd(o);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensaje,
            "No existe la cuenta del sistema zulk-no-existe con la que Zulk ejecuta PostgreSQL; créala con scripts/setup.");
  // Not even the parent of the data folder remains after the refusal.
  EXPECT_FALSE(fs::exists("/tmp/zulk-sin-cuenta"));
}

}  // namespace
}  // namespace zulk::db
