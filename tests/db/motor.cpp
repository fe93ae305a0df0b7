// Unpacking the carried engine, refusing hostile archives, and recognising installed engines.
#include "db/motor.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "entorno.hpp"

namespace zulk::db {
namespace {

namespace fs = std::filesystem;
using pruebas::exigir;

// A small tar.xz written entry by entry.
class Archivo {
 public:
  explicit Archivo(const fs::path& ruta) : a_(archive_write_new()) {
    archive_write_add_filter_xz(a_);
    archive_write_set_format_pax_restricted(a_);
    archive_write_open_filename(a_, ruta.c_str());
  }
  ~Archivo() {
    archive_write_close(a_);
    archive_write_free(a_);
  }
  Archivo& archivo(const std::string& nombre, const std::string& contenido, int modo = 0644) {
    return entrada(nombre, AE_IFREG, modo, contenido, nullptr, nullptr);
  }
  Archivo& carpeta(const std::string& nombre) { return entrada(nombre, AE_IFDIR, 0755, "", nullptr, nullptr); }
  Archivo& enlace(const std::string& nombre, const std::string& destino) {
    return entrada(nombre, AE_IFLNK, 0777, "", destino.c_str(), nullptr);
  }
  Archivo& enlace_duro(const std::string& nombre, const std::string& destino) {
    return entrada(nombre, AE_IFREG, 0644, "", nullptr, destino.c_str());
  }
  Archivo& fifo(const std::string& nombre) { return entrada(nombre, AE_IFIFO, 0644, "", nullptr, nullptr); }
  // What a real engine holds at least.
  Archivo& motor_minimo() {
    return archivo("bin/postgres", "#!/bin/sh\n", 0755).archivo("bin/pg_ctl", "#!/bin/sh\n", 0755)
        .archivo("bin/initdb", "#!/bin/sh\n", 0755);
  }

 private:
  Archivo& entrada(const std::string& nombre, unsigned tipo, int modo, const std::string& contenido,
                   const char* simbolico, const char* duro) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, nombre.c_str());
    archive_entry_set_filetype(e, tipo);
    archive_entry_set_perm(e, modo);
    archive_entry_set_size(e, static_cast<la_int64_t>(contenido.size()));
    if (simbolico) archive_entry_set_symlink(e, simbolico);
    if (duro) archive_entry_set_hardlink(e, duro);
    archive_write_header(a_, e);
    if (!contenido.empty()) archive_write_data(a_, contenido.data(), contenido.size());
    archive_entry_free(e);
    return *this;
  }
  archive* a_;
};

TEST(DesempacarMotor, LaDistribucionDelProgramaQuedaCompletaYConSusEnlaces) {
  pruebas::CarpetaTemporal t;
  exigir(desempacar_motor(pruebas::archivo_motor(), t.ruta));
  struct stat st{};
  ASSERT_EQ(stat((t.ruta / "bin/postgres").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_TRUE(fs::exists(t.ruta / "share/postgresql/extension/pgcrypto.control"));
  ASSERT_TRUE(fs::is_symlink(t.ruta / "lib/libpq.so.5"));
  EXPECT_EQ(fs::read_symlink(t.ruta / "lib/libpq.so.5"), "libpq.so.5.18");
  EXPECT_TRUE(fs::exists(t.ruta / "lib/libpq.so.5"));  // the link leads somewhere
}

TEST(DesempacarMotor, RechazaEntradasQueSalenDeLaCarpeta) {
  struct Caso {
    const char* que;
    std::function<void(Archivo&)> escribir;
  };
  const Caso casos[] = {
      {"name with ..", [](Archivo& a) { a.archivo("bin/../../fuera", "x"); }},
      {"leading ..", [](Archivo& a) { a.archivo("../fuera", "x"); }},
      {"absolute name", [](Archivo& a) { a.archivo("/tmp/zulk-fuera-absoluto", "x"); }},
      {"link climbing out", [](Archivo& a) { a.enlace("lib/fuera", "../../fuera"); }},
      {"absolute link", [](Archivo& a) { a.enlace("lib/passwd", "/etc/passwd"); }},
      {"hard link out", [](Archivo& a) { a.enlace_duro("lib/duro", "../fuera"); }},
      {"fifo", [](Archivo& a) { a.fifo("lib/tubo"); }},
  };
  for (const auto& caso : casos) {
    pruebas::CarpetaTemporal t;
    const fs::path archivo = t.ruta / "malo.tar.xz";
    {
      Archivo a(archivo);
      a.motor_minimo();
      caso.escribir(a);
    }
    fs::create_directories(t.ruta / "destino/adentro");
    auto r = desempacar_motor(archivo, t.ruta / "destino/adentro");
    ASSERT_FALSE(r) << caso.que;
    EXPECT_TRUE(r.error().starts_with("entrada rechazada")) << caso.que << ": " << r.error();
    EXPECT_FALSE(fs::exists(t.ruta / "destino/fuera")) << caso.que;
    EXPECT_FALSE(fs::exists(t.ruta / "fuera")) << caso.que;
    EXPECT_FALSE(fs::exists("/tmp/zulk-fuera-absoluto")) << caso.que;
  }
}

TEST(DesempacarMotor, RechazaUnaListaDeEnlacesQueSaleDelMotor) {
  pruebas::CarpetaTemporal t;
  {
    Archivo a(t.ruta / "m.tar.xz");
    a.motor_minimo().archivo("pg-symlinks.json",
                             R"([{"source":"native/lib/a.so.1","target":"native/../../../tmp/zulk-enlace"}])");
  }
  fs::create_directories(t.ruta / "d");
  auto r = desempacar_motor(t.ruta / "m.tar.xz", t.ruta / "d");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("pg-symlinks.json"), std::string::npos);
  EXPECT_FALSE(fs::exists(fs::symlink_status("/tmp/zulk-enlace")));
}

TEST(InstalarMotor, DesempacaUnaVezYDejaLaCarpetaSoloCuandoEstaCompleta) {
  pruebas::CarpetaTemporal t;
  const auto cuenta = pruebas::cuenta();
  // A broken archive leaves neither the version folder nor a temporary one behind.
  {
    std::ofstream(t.ruta / "roto.tar.xz") << "esto no es un archivo xz";
  }
  EXPECT_FALSE(instalar_motor(t.ruta / "roto.tar.xz", t.ruta / "motores", cuenta));
  for (const auto& e : fs::directory_iterator(t.ruta / "motores")) {
    EXPECT_EQ(e.path().filename(), ".motor.lock") << e.path();
  }

  {
    Archivo a(t.ruta / "m.tar.xz");
    a.motor_minimo();
  }
  auto motor = exigir(instalar_motor(t.ruta / "m.tar.xz", t.ruta / "motores", cuenta));
  EXPECT_EQ(motor.carpeta, t.ruta / "motores" / "18.4.0");
  EXPECT_EQ(motor.requisito(), "=18.4.0");
  struct stat antes{}, despues{};
  stat(motor.programa("postgres").c_str(), &antes);
  EXPECT_EQ(stat(motor.carpeta.c_str(), &despues), 0);
  EXPECT_EQ(despues.st_uid, cuenta.uid);
  EXPECT_EQ(despues.st_mode & 0777, 0700u);
  // The second time the folder is used as it is, even from another archive.
  exigir(instalar_motor(t.ruta / "roto.tar.xz", t.ruta / "motores", cuenta));
  stat(motor.programa("postgres").c_str(), &despues);
  EXPECT_EQ(antes.st_ino, despues.st_ino);
}

TEST(MotorInstalado, SoloUnaVersionPublicadaDeEsaMayorConSusDosProgramas) {
  pruebas::CarpetaTemporal t;
  auto crear = [&](const std::string& nombre, bool con_pg_ctl) {
    fs::create_directories(t.ruta / nombre / "bin");
    std::ofstream(t.ruta / nombre / "bin/postgres") << "";
    if (con_pg_ctl) std::ofstream(t.ruta / nombre / "bin/pg_ctl") << "";
    return fs::directory_entry(t.ruta / nombre);
  };
  struct Caso {
    std::string nombre;
    bool con_pg_ctl;
    std::optional<std::string> version;
  };
  const Caso casos[] = {
      {"17.3.0", true, "17.3.0"},  {"17.3.0-beta1", true, {}}, {"17.2.0", false, {}},
      {"18.1.0", true, {}},        {"17.03.0", true, {}},      {"v17.3.0", true, {}},
      {"17.4.0+debian", true, "17.4.0+debian"},
  };
  for (const auto& caso : casos) {
    auto v = motor_instalado(crear(caso.nombre, caso.con_pg_ctl), 17);
    ASSERT_EQ(v.has_value(), caso.version.has_value()) << caso.nombre;
    if (v) {
      EXPECT_EQ(v->texto(), *caso.version);
    }
  }
}

}  // namespace
}  // namespace zulk::db
