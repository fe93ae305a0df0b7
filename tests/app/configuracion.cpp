// The settings file: its exact text, the converter's errors, the legacy password and safe writes.
#include "app/configuracion.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "comun/carpeta_temporal.hpp"

#include "app/secretos.hpp"
#include "plataforma/proteccion.hpp"

namespace zulk::app {

void PrintTo(const AppConfig& c, std::ostream* os) {
  if (const auto* s = std::get_if<ConfigServidor>(&c))
    *os << "server{" << s->port << ", " << (s->oficina ? (*s->oficina ? "true" : "false") : "-") << ", "
        << s->protected_password << ", " << s->pending_admin.value_or("-") << "}";
  else
    *os << "client{" << std::get<ConfigCliente>(c).host << ", " << std::get<ConfigCliente>(c).port << "}";
}

namespace {

namespace fs = std::filesystem;

using pruebas::CarpetaTemporal;

std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void escribir(const fs::path& p, std::string_view texto) { std::ofstream(p, std::ios::binary) << texto; }

std::set<std::string> nombres(const fs::path& carpeta) {
  std::set<std::string> r;
  for (const auto& e : fs::directory_iterator(carpeta)) r.insert(e.path().filename().string());
  return r;
}

// A protector that must not be called.
std::expected<std::string, std::string> sin_proteger(std::string_view) {
  ADD_FAILURE() << "nothing should be protected";
  return std::unexpected(std::string("no"));
}

struct CasoEscritura {
  const char* nombre;
  AppConfig config;
  const char* texto;
};

void PrintTo(const CasoEscritura& c, std::ostream* os) { *os << c.nombre; }

class Escritura : public testing::TestWithParam<CasoEscritura> {};

// The exact text fixes the key order, the optional keys left out and the escapes.
TEST_P(Escritura, EscribeElTextoYLoLeeIgual) {
  const auto& caso = GetParam();
  CarpetaTemporal t;
  const auto carpeta = t.ruta / "config";
  ASSERT_TRUE(guardar_configuracion(carpeta, caso.config));
  EXPECT_EQ(leer(carpeta / "config.toml"), caso.texto);
  auto leida = cargar_configuracion(carpeta);
  ASSERT_TRUE(leida) << leida.error();
  ASSERT_TRUE(*leida);
  EXPECT_EQ(**leida, caso.config);
  EXPECT_EQ(nombres(carpeta), std::set<std::string>{"config.toml"});
}

const CasoEscritura casos_escritura[] = {
    {"servidor_completo", ConfigServidor{5433, true, "cHJvdGVnaWRh", "YWRtaW4="},
     "mode = \"server\"\nport = 5433\noficina = true\nprotected_password = \"cHJvdGVnaWRh\"\n"
     "pending_admin = \"YWRtaW4=\"\n"},
    {"servidor_sin_opcionales", ConfigServidor{0, std::nullopt, "p", std::nullopt},
     "mode = \"server\"\nport = 0\nprotected_password = \"p\"\n"},
    {"servidor_solo_en_este_equipo", ConfigServidor{65535, false, "", std::nullopt},
     "mode = \"server\"\nport = 65535\noficina = false\nprotected_password = \"\"\n"},
    {"cliente", ConfigCliente{"192.168.1.20", 5433}, "mode = \"client\"\nhost = \"192.168.1.20\"\nport = 5433\n"},
    {"escapes", ConfigCliente{"a\"b\\c\td\ne\r\x01\x7f\b\f ñ", 1},
     "mode = \"client\"\nhost = \"a\\\"b\\\\c\\td\\ne\\r\\u0001\\u007F\\b\\f ñ\"\nport = 1\n"},
    {"nul", ConfigCliente{std::string("a\0b", 3), 2}, "mode = \"client\"\nhost = \"a\\u0000b\"\nport = 2\n"},
};

INSTANTIATE_TEST_SUITE_P(Configuracion, Escritura, testing::ValuesIn(casos_escritura),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST(Configuracion, ElArchivoEsPrivado) {
  CarpetaTemporal t;
  const auto carpeta = t.ruta / "nueva" / "config";
  ASSERT_TRUE(guardar_configuracion(carpeta, ConfigCliente{"h", 1}));
  struct stat st{};
  ASSERT_EQ(::stat((carpeta / "config.toml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat(carpeta.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(Configuracion, NoEscribeTextoQueNoEsUtf8) {
  CarpetaTemporal t;
  auto r = guardar_configuracion(t.ruta, ConfigCliente{"\xff", 1});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "El valor de `host` no es texto UTF-8 válido.");
  EXPECT_TRUE(nombres(t.ruta).empty());
}

struct CasoLectura {
  const char* nombre;
  const char* texto;
  std::expected<AppConfig, std::string> resultado;
};

void PrintTo(const CasoLectura& c, std::ostream* os) { *os << c.nombre; }

class Lectura : public testing::TestWithParam<CasoLectura> {};

TEST_P(Lectura, ConvierteOExplica) {
  const auto& caso = GetParam();
  auto r = leer_configuracion(caso.texto, sin_proteger);
  if (caso.resultado) {
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->config, *caso.resultado);
    EXPECT_FALSE(r->reescribir);
  } else {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), caso.resultado.error());
  }
}

std::unexpected<std::string> error(const char* texto) { return std::unexpected(std::string(texto)); }

const CasoLectura casos_lectura[] = {
    {"cualquier_orden_y_claves_ajenas", "port = 7\nextra = [1, {a = 2}]\nprotected_password = \"x\"\nmode = \"server\"\n",
     ConfigServidor{7, std::nullopt, "x", std::nullopt}},
    {"cliente_con_clave_ajena", "mode = \"client\"\nhost = \"h\"\nport = 9\noficina = \"no es suya\"\n",
     ConfigCliente{"h", 9}},
    {"modo_desconocido", "mode = \"servidor\"\nport = 5433\n",
     error("unknown variant `servidor`, expected `server` or `client`")},
    {"modo_con_mayuscula", "mode = \"Server\"\n", error("unknown variant `Server`, expected `server` or `client`")},
    {"sin_modo", "port = 5433\n", error("missing field `mode`")},
    {"modo_no_texto", "mode = 1\n", error("invalid type: integer `1`, expected variant identifier")},
    {"modo_tabla", "[mode]\na = 1\n", error("invalid type: map, expected variant identifier")},
    {"servidor_sin_puerto", "mode = \"server\"\nprotected_password = \"x\"\n", error("missing field `port`")},
    {"servidor_sin_clave", "mode = \"server\"\nport = 1\n", error("missing field `protected_password`")},
    {"cliente_sin_nada", "mode = \"client\"\n", error("missing field `host`")},
    {"cliente_sin_puerto", "mode = \"client\"\nhost = \"h\"\n", error("missing field `port`")},
    {"puerto_texto", "mode = \"client\"\nhost = \"h\"\nport = \"x\"\n",
     error("invalid type: string \"x\", expected u16")},
    {"puerto_grande", "mode = \"client\"\nhost = \"h\"\nport = 70000\n",
     error("invalid value: integer `70000`, expected u16")},
    {"puerto_negativo", "mode = \"client\"\nhost = \"h\"\nport = -1\n",
     error("invalid value: integer `-1`, expected u16")},
    {"puerto_flotante", "mode = \"client\"\nhost = \"h\"\nport = 5433.0\n",
     error("invalid type: floating point `5433.0`, expected u16")},
    {"puerto_fecha", "mode = \"client\"\nhost = \"h\"\nport = 1979-05-27\n", error("invalid type: map, expected u16")},
    {"oficina_texto", "mode = \"server\"\nport = 1\nprotected_password = \"x\"\noficina = \"si\"\n",
     error("invalid type: string \"si\", expected a boolean")},
    {"clave_numero", "mode = \"server\"\nport = 1\nprotected_password = 5\n",
     error("invalid type: integer `5`, expected a string")},
    {"pendiente_booleano", "mode = \"server\"\nport = 1\nprotected_password = \"x\"\npending_admin = true\n",
     error("invalid type: boolean `true`, expected a string")},
    {"host_lista", "mode = \"client\"\nhost = [1]\nport = 1\n", error("invalid type: sequence, expected a string")},
    // Fields are read in ascending key order: host before port.
    {"primer_error_por_orden_de_clave", "mode = \"client\"\nport = \"p\"\nhost = 1\n",
     error("invalid type: integer `1`, expected a string")},
    {"un_valor_malo_antes_que_una_falta", "mode = \"server\"\nport = 1.5\n",
     error("invalid type: floating point `1.5`, expected u16")},
    {"texto_con_escapes_en_el_error", "mode = \"client\"\nhost = \"h\"\nport = \"a\\\"b\\\\c\\n\\u0001\"\n",
     error("invalid type: string \"a\\\"b\\\\c\\n\\u{1}\", expected u16")},
};

INSTANTIATE_TEST_SUITE_P(Configuracion, Lectura, testing::ValuesIn(casos_lectura),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST(Configuracion, UnErrorDeSintaxisDaElTextoDelAnalizador) {
  auto r = leer_configuracion("mode = \"server\"\nport = \n", sin_proteger);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("line 2"), std::string::npos) << r.error();
}

TEST(Configuracion, SinArchivoNoHayConfiguracionNiSeCreaNada) {
  CarpetaTemporal t;
  const auto carpeta = t.ruta / "config";
  auto r = cargar_configuracion(carpeta);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(*r);
  EXPECT_FALSE(fs::exists(carpeta));
}

TEST(Configuracion, UnArchivoIlegibleDaElTextoDelSistema) {
  CarpetaTemporal t;
  fs::create_directory(t.ruta / "config.toml");
  auto r = cargar_configuracion(t.ruta);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find(std::strerror(EISDIR)), std::string::npos) << r.error();
}

TEST(Configuracion, UnArchivoDanadoNoSeToca) {
  CarpetaTemporal t;
  for (const char* texto : {"mode = \"server\"\nport = ", "mode = \"client\"\nport = 1\n"}) {
    escribir(t.ruta / "config.toml", texto);
    EXPECT_FALSE(cargar_configuracion(t.ruta));
    EXPECT_EQ(leer(t.ruta / "config.toml"), texto);
  }
}

TEST(Configuracion, UnTemporalAbandonadoNuncaSeLeeNiSeReusa) {
  CarpetaTemporal t;
  escribir(t.ruta / ".tmpAb12Cd", "mode = \"client\"\nhost = \"medio escr");
  auto vacia = cargar_configuracion(t.ruta);
  ASSERT_TRUE(vacia) << vacia.error();
  EXPECT_FALSE(*vacia);
  const AppConfig config = ConfigCliente{"h", 1};
  ASSERT_TRUE(guardar_configuracion(t.ruta, config));
  auto leida = cargar_configuracion(t.ruta);
  ASSERT_TRUE(leida && *leida);
  EXPECT_EQ(**leida, config);
  EXPECT_EQ(nombres(t.ruta), (std::set<std::string>{".tmpAb12Cd", "config.toml"}));
  EXPECT_EQ(leer(t.ruta / ".tmpAb12Cd"), "mode = \"client\"\nhost = \"medio escr");
}

// Two real failures: the rename refused, and a write cut short by the file size limit.
TEST(Configuracion, UnaEscrituraFallidaDejaElArchivoAnterior) {
  const AppConfig nueva = ConfigServidor{5433, true, std::string(200, 'p'), std::nullopt};
  {
    CarpetaTemporal t;
    fs::create_directories(t.ruta / "config.toml" / "ocupado");
    auto r = guardar_configuracion(t.ruta, nueva);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("config.toml"), std::string::npos) << r.error();
    EXPECT_EQ(nombres(t.ruta), std::set<std::string>{"config.toml"}) << "the temporary file is removed";
  }
  {
    CarpetaTemporal t;
    const std::string anterior = "mode = \"client\"\nhost = \"h\"\nport = 1\n";
    escribir(t.ruta / "config.toml", anterior);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limite{64, 64};
      ::setrlimit(RLIMIT_FSIZE, &limite);
      auto r = guardar_configuracion(t.ruta, nueva);
      ::_exit(!r && r.error().find(std::strerror(EFBIG)) != std::string::npos ? 0 : 1);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    EXPECT_EQ(leer(t.ruta / "config.toml"), anterior);
    EXPECT_EQ(nombres(t.ruta), std::set<std::string>{"config.toml"}) << "the temporary file is removed";
  }
}

// The legacy plain `db_password`, with the protection key under ZULK_HOME.
class Migracion : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZULK_HOME", t.ruta.c_str(), 1);
    fs::create_directories(carpeta);
  }
  void TearDown() override { ::unsetenv("ZULK_HOME"); }
  const fs::path& archivo() const { return ruta_archivo; }

  CarpetaTemporal t;
  fs::path carpeta = t.ruta / "config";
  fs::path ruta_archivo = carpeta / "config.toml";
  fs::path clave = t.ruta / "data" / plataforma::archivo_clave;
};

TEST_F(Migracion, UnServidorGuardaLaClaveProtegidaYOlvidaLaPlana) {
  for (const char* texto : {"mode = \"server\"\nport = 5433\ndb_password = \"vieja clave\"\n",
                            "db_password = \"vieja clave\"\nprotected_password = \"reemplazada\"\nport = 5433\n"
                            "mode = \"server\"\n"}) {
    escribir(archivo(), texto);
    auto r = cargar_configuracion(carpeta);
    ASSERT_TRUE(r && *r) << (r ? "none" : r.error());
    const auto* s = std::get_if<ConfigServidor>(&**r);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->port, 5433);
    EXPECT_FALSE(s->oficina) << "absent stays not chosen";
    auto clave_recuperada = recuperar_secreto(s->protected_password);
    ASSERT_TRUE(clave_recuperada) << clave_recuperada.error();
    EXPECT_EQ(*clave_recuperada, "vieja clave");
    const std::string escrito = leer(archivo());
    EXPECT_EQ(escrito.find("db_password"), std::string::npos) << escrito;
    EXPECT_EQ(escrito.find("vieja"), std::string::npos) << escrito;
    EXPECT_EQ(escrito, "mode = \"server\"\nport = 5433\nprotected_password = \"" + s->protected_password + "\"\n");
    auto otra_vez = cargar_configuracion(carpeta);
    ASSERT_TRUE(otra_vez && *otra_vez);
    EXPECT_EQ(**otra_vez, **r);
    EXPECT_EQ(leer(archivo()), escrito) << "a migrated file is not written again";
  }
}

TEST_F(Migracion, UnaClaveAnteriorQueNoEsTextoSeRechazaYElArchivoQueda) {
  const char* texto = "mode = \"server\"\nport = 5433\ndb_password = 1234\n";
  escribir(archivo(), texto);
  auto r = cargar_configuracion(carpeta);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Clave anterior inválida");
  EXPECT_EQ(leer(archivo()), texto);
}

TEST_F(Migracion, UnClienteSoloPierdeLaClaveSobrante) {
  escribir(archivo(), "mode = \"client\"\nhost = \"srv\"\ndb_password = 5\nport = 5433\n");
  auto r = cargar_configuracion(carpeta);
  ASSERT_TRUE(r && *r) << (r ? "none" : r.error());
  EXPECT_EQ(**r, AppConfig(ConfigCliente{"srv", 5433}));
  EXPECT_EQ(leer(archivo()), "mode = \"client\"\nhost = \"srv\"\nport = 5433\n");
  EXPECT_FALSE(fs::exists(clave)) << "nothing was protected";
}

TEST_F(Migracion, UnModoDesconocidoFallaSinReescribir) {
  const char* texto = "mode = \"servidor\"\nport = 5433\ndb_password = \"x\"\n";
  escribir(archivo(), texto);
  auto r = cargar_configuracion(carpeta);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "unknown variant `servidor`, expected `server` or `client`");
  EXPECT_EQ(leer(archivo()), texto);
}

TEST_F(Migracion, UnaProteccionFallidaDaSuTextoYElArchivoQueda) {
  escribir(t.ruta / "data", "no es una carpeta");
  const char* texto = "mode = \"server\"\nport = 5433\ndb_password = \"x\"\n";
  escribir(archivo(), texto);
  auto r = cargar_configuracion(carpeta);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find(std::strerror(ENOTDIR)), std::string::npos) << r.error();
  EXPECT_EQ(leer(archivo()), texto);
}

}  // namespace
}  // namespace zulk::app
