// The managed blocks of pg_hba.conf: rebuilt around the file's own rules, written only on change.
#include "db/acceso.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "entorno.hpp"

namespace zulk::db {
namespace {

namespace fs = std::filesystem;
using pruebas::exigir;

// The rules initdb writes with --auth=scram-sha-256, comments trimmed.
const std::string de_initdb =
    "# TYPE  DATABASE        USER            ADDRESS                 METHOD\n"
    "local   all             all                                     scram-sha-256\n"
    "host    all             all             127.0.0.1/32            scram-sha-256\n"
    "host    all             all             ::1/128                 scram-sha-256\n";
const std::string lan = "\n\n# zulk-lan-access\nhostssl zulk +zulk_operadores samenet scram-sha-256\n";
const std::string rechazo = "# zulk-inicio\nhost zulk +zulk_operadores all reject\n";

TEST(TextoPgHba, LosBloquesTienenSuTamanoExacto) {
  EXPECT_EQ(bloque_rechazo.size(), 52u);
  EXPECT_EQ(lan.size(), 72u);
  EXPECT_EQ(regla_lan.size(), 51u);
}

TEST(TextoPgHba, ReconstruyeAlrededorDeLasReglasPropias) {
  struct Caso {
    const char* que;
    std::string entrada;
    bool bloquear;
    std::string salida;
  };
  const std::string sin_final = de_initdb.substr(0, de_initdb.size() - 1);
  const Caso casos[] = {
      {"initdb's file gets the LAN block", de_initdb, false, sin_final + lan},
      {"already done: unchanged", sin_final + lan, false, sin_final + lan},
      {"block on top", sin_final + lan, true, rechazo + sin_final + lan},
      {"block off again", rechazo + sin_final + lan, false, sin_final + lan},
      {"block twice stays once", rechazo + sin_final + lan, true, rechazo + sin_final + lan},
      {"old rule with blanks and tabs after the marker goes",
       de_initdb + "# zulk-lan-access\nhost \t all   all\t0.0.0.0/0  scram-sha-256\n", false, sin_final + lan},
      {"another rule after the marker stays",
       de_initdb + "# zulk-lan-access\nhost all all 10.0.0.0/8 scram-sha-256\n", false,
       de_initdb + "host all all 10.0.0.0/8 scram-sha-256" + lan},
      {"the plain rule of earlier versions after the marker is replaced",
       de_initdb + "# zulk-lan-access\nhost zulk +zulk_operadores samenet scram-sha-256\n", false, sin_final + lan},
      {"a managed block in the middle moves to the end",
       "local all all trust\n# zulk-lan-access\nhost zulk +zulk_operadores samenet scram-sha-256\nhost all all ::1/128 trust\n",
       false, "local all all trust\nhost all all ::1/128 trust" + lan},
      {"carriage returns go", "local all all trust\r\nhost all all ::1/128 trust\r\n", false,
       "local all all trust\nhost all all ::1/128 trust" + lan},
      {"an empty file", "", false, lan},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(texto_pg_hba(caso.entrada, caso.bloquear), caso.salida) << caso.que;
    // Whatever the input, a second pass changes nothing.
    EXPECT_EQ(texto_pg_hba(caso.salida, caso.bloquear), caso.salida) << caso.que;
  }
}

class AjustarPgHba : public ::testing::Test {
 protected:
  void escribir(const std::string& texto) {
    std::ofstream(t.ruta / "pg_hba.conf", std::ios::binary) << texto;
    chmod((t.ruta / "pg_hba.conf").c_str(), 0640);
  }
  std::string leer() {
    return pruebas::leer_archivo(t.ruta / "pg_hba.conf");
  }
  struct stat estado() {
    struct stat st{};
    stat((t.ruta / "pg_hba.conf").c_str(), &st);
    return st;
  }
  pruebas::CarpetaTemporal t;
};

TEST_F(AjustarPgHba, ReemplazaElArchivoEnteroSoloCuandoCambia) {
  escribir(de_initdb);
  if (geteuid() == 0) {
    ASSERT_EQ(chown((t.ruta / "pg_hba.conf").c_str(), pruebas::cuenta().uid, pruebas::cuenta().gid), 0);
  }
  const auto original = estado();

  exigir(ajustar_pg_hba(t.ruta, true));
  const auto escrito = estado();
  EXPECT_EQ(leer(), rechazo + de_initdb.substr(0, de_initdb.size() - 1) + lan);
  EXPECT_NE(escrito.st_ino, original.st_ino);  // a new file moved over the old one
  EXPECT_EQ(escrito.st_mode & 07777, 0640u);
  EXPECT_EQ(escrito.st_uid, original.st_uid);
  EXPECT_EQ(escrito.st_gid, original.st_gid);

  exigir(ajustar_pg_hba(t.ruta, true));
  EXPECT_EQ(estado().st_ino, escrito.st_ino);  // same text: not written

  exigir(ajustar_pg_hba(t.ruta, false));
  EXPECT_EQ(leer(), de_initdb.substr(0, de_initdb.size() - 1) + lan);
  for (const auto& e : fs::directory_iterator(t.ruta)) {
    EXPECT_EQ(e.path().filename(), "pg_hba.conf");
  }
}

TEST_F(AjustarPgHba, SinArchivoFallaConElErrorDelSistema) {
  auto r = ajustar_pg_hba(t.ruta, false);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("No such file or directory"), std::string::npos) << r.error();
}

TEST_F(AjustarPgHba, SiNoPuedeEscribirDejaElArchivoComoEstaba) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes through any mode";
  escribir(de_initdb);
  chmod(t.ruta.c_str(), 0500);
  auto r = ajustar_pg_hba(t.ruta, false);
  chmod(t.ruta.c_str(), 0700);
  EXPECT_FALSE(r);
  EXPECT_EQ(leer(), de_initdb);
}

}  // namespace
}  // namespace zulk::db
