// The server-administrator guard and the checks and messages every backup command shares.
#include "respaldos/guardia.hpp"

#include <sys/stat.h>

#include <fstream>

#include "auth/entorno_sesion.hpp"
#include "plataforma/uuid.hpp"

namespace zulk::pruebas {
namespace {

using respaldos::ErrorRespaldo;

class Guardia : public PruebaSesion {
 protected:
  void SetUp() override {
    PruebaSesion::SetUp();
    crear_admin();
    servidor->ok("login", {{"username", "admin"}, {"password", "clave-admin"}});
  }
  std::string id_admin() { return uno("SELECT id::text FROM public.usuarios_sistema WHERE username='admin'"); }
};

TEST_F(Guardia, DevuelveElAdministradorYElPoolDelServidor) {
  auto admin = respaldos::exigir_admin_servidor(*servidor->estado);
  ASSERT_TRUE(admin) << admin.error();
  EXPECT_EQ(admin->usuario_id, id_admin());
  EXPECT_EQ(admin->nombre_completo, "Administrador");
  EXPECT_EQ(admin->pool_servidor, servidor->estado->pool_servidor.copiar());
}

TEST_F(Guardia, UnAdministradorDesactivadoConSesionAbiertaNoPasa) {
  uno("UPDATE public.usuarios_sistema SET activo=false WHERE username='admin' RETURNING 1");
  EXPECT_EQ(respaldos::exigir_admin_servidor(*servidor->estado).error(),
            "Se requiere un administrador activo en el servidor.");
}

TEST_F(Guardia, LaClaveDelAdministrador) {
  auto pool = servidor->estado->pool_servidor.copiar();
  EXPECT_TRUE(respaldos::verificar_clave_admin(*pool, id_admin(), "clave-admin"));
  const auto incorrecta = "La contraseña de tu cuenta de administrador es incorrecta.";
  EXPECT_EQ(respaldos::mensaje_de_respaldo(respaldos::verificar_clave_admin(*pool, id_admin(), "clave-admin ").error()),
            incorrecta);
  uno("UPDATE public.usuarios_sistema SET password_hash='no-es-phc' WHERE username='admin' RETURNING 1");
  EXPECT_EQ(respaldos::mensaje_de_respaldo(respaldos::verificar_clave_admin(*pool, id_admin(), "clave-admin").error()),
            incorrecta);
  // A user that is not an active administrator is a failed query, told as such.
  const auto ajeno = respaldos::verificar_clave_admin(*pool, plataforma::Uuid::v4().texto(), "clave-admin");
  EXPECT_EQ(ajeno.error().clase, ErrorRespaldo::Clase::base_datos);
  EXPECT_EQ(respaldos::mensaje_de_respaldo(ajeno.error()),
            "PostgreSQL no pudo completar la operación. Revisa la compatibilidad del respaldo y el espacio disponible.");
}

TEST(MensajeDeRespaldo, CadaClaseDiceLoSuyo) {
  EXPECT_EQ(respaldos::mensaje_de_respaldo(ErrorRespaldo::mensaje("Hay operaciones en curso.", "lock timeout")),
            "Hay operaciones en curso.");
  EXPECT_EQ(respaldos::mensaje_de_respaldo(ErrorRespaldo::archivo("No space left on device")),
            "No se pudo leer o escribir el archivo. Revisa la carpeta, los permisos y el espacio disponible.");
  EXPECT_EQ(respaldos::mensaje_de_respaldo(ErrorRespaldo::base(db::ErrorBd{"53100", "could not extend file", {}, {}})),
            "PostgreSQL no pudo completar la operación. Revisa la compatibilidad del respaldo y el espacio disponible.");
}

TEST(ArchivoDeRespaldo, SoloUnArchivoZulkExistente) {
  CarpetaTemporal t;
  const auto crear = [&](const std::string& nombre) {
    std::ofstream(t.ruta / nombre) << "x";
    return t.ruta / nombre;
  };
  fs::create_directory(t.ruta / "carpeta.zulk");
  ASSERT_EQ(mkfifo((t.ruta / "tubo.zulk").c_str(), 0600), 0);
  fs::create_symlink(crear("destino.zulk"), t.ruta / "enlace.zulk");
  const struct {
    fs::path ruta;
    bool acepta;
  } casos[] = {
      {crear("copia.ZULK"), true},
      {crear("copia.zulk"), true},
      {t.ruta / "enlace.zulk", true},
      {fs::relative(crear("relativa.zulk"), fs::current_path()), false},
      {t.ruta / "carpeta.zulk", false},
      {crear("copia.zulk.bak"), false},
      {crear(".zulk"), false},
      {crear("copia.zulkk"), false},
      {t.ruta / "falta.zulk", false},
      {t.ruta / "tubo.zulk", false},  // must not wait for a writer
  };
  for (const auto& c : casos) {
    const auto r = respaldos::exigir_archivo_respaldo(c.ruta);
    EXPECT_EQ(r.has_value(), c.acepta) << c.ruta;
    if (!r) {
      EXPECT_EQ(r.error(), "Elige un archivo .zulk disponible en este equipo.");
    }
  }
}

TEST(CarpetaDeRespaldos, SeCreaDentroDeLaCarpetaDeDatos) {
  CarpetaTemporal t;
  AppFalsa app(t.ruta / "config");
  EXPECT_EQ(respaldos::carpeta_respaldos(app).value(), t.ruta / "config");
  EXPECT_TRUE(fs::is_directory(t.ruta / "config" / "Respaldos"));
  EXPECT_TRUE(respaldos::carpeta_respaldos(app));  // already there

  std::ofstream(t.ruta / "archivo") << "x";
  AppFalsa sobre_archivo(t.ruta / "archivo");
  EXPECT_EQ(respaldos::carpeta_respaldos(sobre_archivo).error(), "No se pudo preparar la carpeta de respaldos.");
  AppFalsa sin_carpeta("");
  EXPECT_EQ(respaldos::carpeta_respaldos(sin_carpeta).error(), "No se encontró la carpeta de Zulk.");
}

}  // namespace
}  // namespace zulk::pruebas
