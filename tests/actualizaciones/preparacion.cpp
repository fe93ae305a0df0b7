// The update road on a computer that is not set up: the offer, every way the channel or the
// installer can fail, and the installer started with nothing of a database.
#include <sys/stat.h>

#include <algorithm>
#include <unistd.h>

#include "actualizaciones/entorno_actualizaciones.hpp"
#include "actualizaciones/instalador.hpp"
#include "app/estado.hpp"
#include "comandos/despacho.hpp"
#include "comun/llamadas.hpp"

namespace zulk::pruebas {
namespace {

using actualizaciones::mensaje_canal;
using actualizaciones::mensaje_verificacion;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// Expected whenever the digest asked for is not the one the channel publishes now.
constexpr std::string_view cambiada = "La publicación ha cambiado. Vuelve a buscar actualizaciones.";

// `valor` is the command's result when `ok` is true and its error message otherwise. `texto` is
// kept as well because nlohmann's default object sorts its keys, so the order in which they were
// sent can only be checked on the raw text.
struct Llamada {
  bool ok;
  Json valor;
  std::vector<std::string> avances;
  std::string texto;  // the reply as sent
};

class SinPreparar : public ::testing::Test {
 protected:
  SinPreparar() : app(home.ruta / "config", home.ruta / "data") {
    fs::create_directories(home.ruta / "config");
    // bootstrap has run: the lock is held and there are no settings.
    estado->archivo_bloqueo.poner(std::make_shared<plataforma::Descriptor>());
  }
  // Members are destroyed after this body, so the dispatcher is stopped while the state, the fake
  // application and the folders still exist.
  ~SinPreparar() override { despachador.detener(); }

  // Turns a command into a plain call: it sends it, waits up to 120 s for the reply and parses it.
  // The checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a
  // value; a failed one is recorded and the call goes on.
  Llamada llamar(const std::string& comando, Json argumentos = Json::object()) {
    auto r = std::make_shared<RespuestaGrabada>();
    EXPECT_TRUE(despachador.despachar(comandos::Llamada{comando, "main", std::move(argumentos), "", {}, r}));
    EXPECT_TRUE(r->esperar(120s));
    return {r->ok, Json::parse(r->valor), r->avances, r->valor};
  }
  Llamada instalar(const std::string& sha) { return llamar("instalar_actualizacion", {{"sha256", sha}, {"avance", "__CHANNEL__:1"}}); }
  // Accepts whatever the channel publishes at this moment, as if it had just been offered.
  Llamada instalar() { return instalar(canal.fake.sha_publicado()); }
  fs::path descargas() const { return home.ruta / "data" / "Actualizaciones"; }

  // The order of the members matters: the channel's environment is set before the application and
  // the dispatcher are built, and the dispatcher, which uses `app` and `estado`, comes after both
  // and is destroyed first.
  CanalDePrueba canal;
  CarpetaTemporal home{"zulk-prueba-sin-preparar-"};
  AppFalsa app;
  std::shared_ptr<app::AppState> estado = std::make_shared<app::AppState>();
  comandos::Despachador despachador{comandos::tabla_de_comandos(), app, estado};
};

TEST_F(SinPreparar, OfreceSoloUnaVersionMasNueva) {
  auto r = llamar("buscar_actualizacion");
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(r.valor["version"], "0.2.10");
  EXPECT_EQ(r.valor["bytes"], canal.fake.cuerpo_instalador().size());
  EXPECT_EQ(r.valor["sha256"], canal.fake.sha_publicado());
  EXPECT_TRUE(r.texto.starts_with(R"({"destino":"zulk-windows-x64-beta-v1","version":"0.2.10","notas":)")) << r.texto;
  // Having nothing newer is not a failure: the reply is ok with a null value.
  canal.fake.publicar("0.2.3", "x");
  r = llamar("buscar_actualizacion");
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.valor.is_null());
}

TEST_F(SinPreparar, UnCanalHostilOCaidoDaSuMensaje) {
  // A valid envelope whose publication says 10 bytes; the loop looks for that 10 to know that it
  // was really read.
  const std::string bueno = canal.fake.firmante().sobre(publicacion("0.2.10", "N", 10, std::string(64, 'a')));
  const auto con = [](auto cambiar) {
    Respuesta r;
    cambiar(r);
    return r;
  };
  struct Caso {
    const char* nombre;
    Respuesta respuesta;
    std::string_view mensaje;  // empty: a publication
  };
  // The body may have 16,384 bytes: blanks after the envelope are allowed, so padding to that size
  // still verifies and one more byte does not. The case without a declared length shows that
  // received bytes are counted, not just the header. In the last case the first 10 characters,
  // {\"datos\":\", are replaced by the same ones and a space, which changes the signed text but
  // not the signature.
  const Caso casos[] = {
      {"redirección", con([](Respuesta& r) { r.estado = 302, r.largo = 0, r.cabeceras = "Location: /otro.json\r\n"; }),
       mensaje_canal},
      {"404", con([](Respuesta& r) { r.estado = 404, r.cuerpo = "no", r.largo = 2; }), mensaje_canal},
      {"16.384 bytes", Respuesta::de(bueno + std::string(16384 - bueno.size(), ' ')), {}},
      {"16.385 bytes", Respuesta::de(bueno + std::string(16385 - bueno.size(), ' ')), mensaje_verificacion},
      {"16.385 bytes sin largo", con([&](Respuesta& r) { r.cuerpo = bueno + std::string(16385 - bueno.size(), ' '); }),
       mensaje_verificacion},
      {"corte a la mitad", con([&](Respuesta& r) { r.cuerpo = bueno, r.largo = bueno.size(), r.cortar = 40; }),
       mensaje_canal},
      {"firma sobre otros datos", Respuesta::de(R"({"datos":" )" + bueno.substr(10)), mensaje_verificacion},
  };
  for (const auto& c : casos) {
    canal.fake.canal(c.respuesta);
    auto r = llamar("buscar_actualizacion");
    if (c.mensaje.empty()) {
      EXPECT_TRUE(r.ok && r.valor["bytes"] == 10) << c.nombre << ": " << r.valor;
    } else {
      EXPECT_FALSE(r.ok) << c.nombre;
      EXPECT_EQ(r.valor, c.mensaje) << c.nombre;
    }
  }
}

// The fake holds its reply for 20 s while the read limit is set to 1, so ending in under 4 s shows
// that the limit cut the call. The fixture's channel clears the variable, so later tests don't
// inherit it.
TEST_F(SinPreparar, UnCanalQueSeDetieneVenceAlPlazoDeLectura) {
  setenv("ZULK_PRUEBA_LECTURA", "1", 1);
  Respuesta r = Respuesta::de(canal.fake.firmante().sobre(publicacion("0.2.10", "N", 10, std::string(64, 'a'))));
  r.pausa = 20;
  r.espera = 20s;
  canal.fake.canal(r);
  const auto antes = std::chrono::steady_clock::now();
  auto c = llamar("buscar_actualizacion");
  EXPECT_EQ(c.valor, mensaje_canal);
  EXPECT_LT(std::chrono::steady_clock::now() - antes, 4s);
}

TEST_F(SinPreparar, SinCanalHttpsNoSeSaleALaRed) {
  // Dropping the 5 characters of \"https\" and putting \"http\" in front gives the same server
  // without TLS. A final slash in the base is refused as well.
  for (const std::string& base : {"http" + canal.fake.base().substr(5), std::string(""), canal.fake.base() + "/"}) {
    setenv("ZULK_PRUEBA_CANAL", base.c_str(), 1);
    EXPECT_EQ(llamar("buscar_actualizacion").valor, mensaje_canal) << base;
  }
  // The message alone could also come from a failed connection; the empty list shows that no
  // request reached the server.
  EXPECT_TRUE(canal.fake.pedidos().empty());
  // Without the test CA the server is not trusted.
  setenv("ZULK_PRUEBA_CANAL", canal.fake.base().c_str(), 1);
  // The good base is back in place by now; with the loop's last one the call would fail for that
  // reason and say nothing about the certificate.
  unsetenv("ZULK_PRUEBA_CA");
  EXPECT_EQ(llamar("buscar_actualizacion").valor, mensaje_canal);
}

TEST_F(SinPreparar, InstalaSinBaseDeDatosYPideSalir) {
  auto r = instalar();
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_TRUE(r.valor.is_null());
  // The installer is a process of its own, so this waits for its file. The script writes under
  // another name and then renames it, so the file is complete as soon as it is seen.
  EXPECT_EQ(argumentos_recibidos(canal.salida), std::vector<std::string>{"/ZULKUPDATE"});
  EXPECT_EQ(app.codigo_salida, 0);
  // `etapas` joins consecutive lines of the same stage, so the many download lines count as one.
  EXPECT_EQ(etapas(r.avances), (std::vector<std::string>{"Verificando la publicación…", "Descargando instalador",
                                                         "Comprobando el instalador…", "Cerrando Zulk…"}));
  std::vector<int> porcentajes;
  for (const auto& a : r.avances)
    if (Json::parse(a)["etapa"] == "Descargando instalador") porcentajes.push_back(Json::parse(a)["hechos"]);
  ASSERT_FALSE(porcentajes.empty());
  EXPECT_EQ(porcentajes.back(), 100);
  // Sorted and without equal neighbours means strictly rising: a percentage is not reported twice.
  EXPECT_TRUE(std::is_sorted(porcentajes.begin(), porcentajes.end()) &&
              std::adjacent_find(porcentajes.begin(), porcentajes.end()) == porcentajes.end());
  EXPECT_TRUE(instaladores_en(descargas()).empty());
  // With no database set up, no pending-update file is left in the settings folder.
  EXPECT_FALSE(fs::exists(home.ruta / "config" / "actualizacion-pendiente.local"));
  // The permit stays parked with the process: nothing else may start now.
  ASSERT_TRUE(estado->actualizacion_retenida.tomar()->has_value());
  // The guard taken in the check above is already released, so the second attempt gets past that
  // lock and is stopped by the parked permit, with the message for a backup in progress.
  EXPECT_FALSE(estado->permiso_operacion.intentar());
  EXPECT_EQ(instalar().valor, "Hay un respaldo o una restauración en curso. Espera a que termine.");
}

// The downloaded file's digest is compared without regard to case. The request still repeats the
// published text exactly, which is a separate comparison.
TEST_F(SinPreparar, UnDigestoPublicadoEnMayusculasInstala) {
  const std::string bytes = canal.fake.cuerpo_instalador();
  std::string sha = canal.fake.sha_publicado();
  for (auto& c : sha) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  canal.fake.canal(Respuesta::de(canal.fake.firmante().sobre(publicacion("0.2.10", "N", bytes.size(), sha))));
  auto r = instalar(sha);
  EXPECT_TRUE(r.ok) << r.valor;
  EXPECT_TRUE(argumentos_recibidos(canal.salida));
}

TEST_F(SinPreparar, CadaFalloDeLaDescargaDaSuMensajeYNoDejaInstalador) {
  const std::string bytes = canal.fake.cuerpo_instalador();
  const std::size_t n = bytes.size();
  // Starts from the correct reply, so each case differs from a good download only in what its
  // function changes.
  const auto con = [&](auto cambiar) {
    Respuesta r = Respuesta::de(bytes);
    cambiar(r);
    return r;
  };
  struct Caso {
    const char* nombre;
    Respuesta respuesta;
    std::string_view mensaje;
  };
  // An extra or missing byte without a declared length looks like a complete reply, so the
  // published size has to catch it. Flipping one bit of the byte before the final line break keeps
  // the size, which leaves only the digest to notice. A cut below the declared length is a channel
  // error instead.
  const Caso casos[] = {
      {"302", con([](Respuesta& r) { r.estado = 302, r.cuerpo.clear(), r.largo = 0, r.cabeceras = "Location: /\r\n"; }),
       actualizaciones::mensaje_descarga},
      {"un byte de más", con([](Respuesta& r) { r.cuerpo += "x", r.largo.reset(); }), mensaje_verificacion},
      {"corto sin largo", con([](Respuesta& r) { r.cuerpo.pop_back(), r.largo.reset(); }), mensaje_verificacion},
      {"largo declarado errado", con([](Respuesta& r) { r.cuerpo += "xx", r.largo = r.cuerpo.size(); }),
       mensaje_verificacion},
      {"otro contenido del mismo tamaño", con([&](Respuesta& r) { r.cuerpo[n - 2] ^= 1; }), mensaje_verificacion},
      {"corte a la mitad", con([&](Respuesta& r) { r.cortar = n / 2; }), mensaje_canal},
  };
  for (const auto& c : casos) {
    canal.fake.instalador(c.respuesta);
    // Each round also shows that the failure before it released the permit, since otherwise this
    // call would be refused before downloading.
    auto r = instalar();
    EXPECT_FALSE(r.ok) << c.nombre;
    EXPECT_EQ(r.valor, c.mensaje) << c.nombre;
    EXPECT_TRUE(instaladores_en(descargas()).empty()) << c.nombre;
  }
  EXPECT_FALSE(fs::exists(canal.salida));
  // -1 is the value while no exit has been asked for.
  EXPECT_EQ(app.codigo_salida, -1);
  EXPECT_FALSE(estado->actualizacion_retenida.tomar()->has_value());
}

// The download obeys the same read limit as the publication, and the part already received must
// not stay on disk.
TEST_F(SinPreparar, UnaDescargaDetenidaVenceAlPlazoDeLectura) {
  setenv("ZULK_PRUEBA_LECTURA", "1", 1);
  Respuesta r = Respuesta::de(canal.fake.cuerpo_instalador());
  r.pausa = 10;
  r.espera = 20s;
  canal.fake.instalador(r);
  EXPECT_EQ(instalar().valor, mensaje_canal);
  EXPECT_TRUE(instaladores_en(descargas()).empty());
}

TEST_F(SinPreparar, LaPublicacionDebeSerLaOfrecida) {
  const std::string ofrecida = canal.fake.sha_publicado();
  std::string otra_caja = ofrecida;
  for (auto& c : otra_caja) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The digest that was offered is compared to the letter here: the same digest in capitals counts
  // as another publication.
  EXPECT_EQ(instalar(otra_caja).valor, cambiada);
  // The added comment line changes the installer's content and so its digest, while the request
  // still carries the old one.
  canal.fake.publicar("0.2.11", canal.fake.cuerpo_instalador() + "# otra\n");
  EXPECT_EQ(instalar(ofrecida).valor, cambiada);
  canal.fake.publicar("0.2.3", "x");
  EXPECT_EQ(instalar(ofrecida).valor, cambiada);
  // Nothing was downloaded for any of them.
  for (const auto& p : canal.fake.pedidos()) EXPECT_EQ(p, "/beta.json");
}

TEST_F(SinPreparar, UnInstaladorQueNoArrancaNoCierraZulk) {
  // The length is explicit because the text has a zero byte inside; without it the string would
  // end after three bytes. 24 takes the 23 characters and the closing zero. Size and digest match
  // what is published, so only the start can fail.
  canal.fake.publicar("0.2.10", std::string("MZ\x90\x00\x03 no es un programa", 24));
  auto r = instalar();
  EXPECT_EQ(r.valor, "Windows no pudo iniciar el instalador. Zulk seguirá abierta.");
  EXPECT_EQ(app.codigo_salida, -1);
  EXPECT_TRUE(instaladores_en(descargas()).empty());
  // The permit is free again, so another attempt is possible without restarting.
  EXPECT_TRUE(estado->permiso_operacion.intentar());
}

// The three locks are tried one at a time, each with its own message. The inner blocks release
// theirs before the next is taken. If the command waited for a lock, the test would hang on
// `llamar`, because this same thread holds it.
TEST_F(SinPreparar, UnaOperacionEnCursoSeRespetaSinEsperar) {
  {
    auto retenida = estado->actualizacion_retenida.tomar();
    EXPECT_EQ(instalar().valor, "Ya hay una actualización en curso.");
  }
  {
    auto sesion = estado->cerrojo_sesion.tomar();
    EXPECT_EQ(instalar().valor, "Hay una operación en curso. Inténtalo más tarde.");
  }
  auto permiso = estado->permiso_operacion.intentar();
  EXPECT_EQ(instalar().valor, "Hay un respaldo o una restauración en curso. Espera a que termine.");
  EXPECT_TRUE(instaladores_en(descargas()).empty());
}

// Only regular files named with the exact prefix and ending are removed, which here are
// Zulk-abc123.exe and Zulk-.exe. A different case, a further extension, a folder and a symbolic
// link all stay, and so does the link's target.
TEST(LimpiarInstaladores, SoloArchivosConNombreDeInstalador) {
  CarpetaTemporal home{"zulk-prueba-limpiar-"};
  const fs::path carpeta = home.ruta / "data" / "Actualizaciones";
  fs::create_directories(carpeta / "Zulk-carpeta.exe");
  for (const char* n : {"Zulk-abc123.exe", "Zulk-.exe", "zulk-abc123.exe", "Zulk-abc123.exe.part", "otro.txt"})
    std::ofstream(carpeta / n) << "x";
  fs::create_symlink(carpeta / "otro.txt", carpeta / "Zulk-enlace.exe");
  AppFalsa app(home.ruta / "config", home.ruta / "data");
  actualizaciones::limpiar_instaladores(app);
  auto quedan = instaladores_en(carpeta);
  // Directory order is unspecified, so the names are sorted; capitals come before lower case,
  // which puts \"otro.txt\" after the Zulk- names.
  std::sort(quedan.begin(), quedan.end());
  EXPECT_EQ(quedan, (std::vector<std::string>{"Zulk-abc123.exe.part", "Zulk-carpeta.exe", "Zulk-enlace.exe", "otro.txt",
                                              "zulk-abc123.exe"}));
  // A missing folder is nothing to do.
  AppFalsa sin(home.ruta / "no", home.ruta / "no");
  actualizaciones::limpiar_instaladores(sin);
}

}  // namespace
}  // namespace zulk::pruebas
