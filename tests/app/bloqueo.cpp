// The single-instance lock: one holder per user's folder, across processes and within one.
#include "app/bloqueo.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "comun/carpeta_temporal.hpp"

namespace zulk::app {
namespace {

namespace fs = std::filesystem;

using pruebas::CarpetaTemporal;

// Runs `trabajo` in a child process with a state of its own; its exit code is the result.
template <class F>
int en_otro_proceso(F trabajo) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(trabajo());
  int estado = 0;
  ::waitpid(pid, &estado, 0);
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

TEST(Bloqueo, ElPrimeroLoTomaSinTocarElArchivo) {
  CarpetaTemporal t;
  const auto carpeta = t.ruta / "config" / "zulk";
  fs::create_directories(carpeta);
  std::ofstream(carpeta / "zulk.lock") << "contenido ajeno";
  AppState estado;
  auto r = bloquear_instancia(estado, carpeta);
  ASSERT_TRUE(r) << r.error();
  const auto fd = estado.archivo_bloqueo.copiar();
  ASSERT_TRUE(fd && *fd);
  EXPECT_TRUE(::fcntl(fd->get(), F_GETFD) & FD_CLOEXEC) << "a child program must not inherit the lock";
  std::ifstream f(carpeta / "zulk.lock");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "contenido ajeno");
}

TEST(Bloqueo, CreaLaCarpetaYElArchivoPrivados) {
  CarpetaTemporal t;
  const auto carpeta = t.ruta / "a" / "config";
  AppState estado;
  ASSERT_TRUE(bloquear_instancia(estado, carpeta));
  struct stat st{};
  ASSERT_EQ(::stat((carpeta / "zulk.lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  ASSERT_EQ(::stat(carpeta.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(Bloqueo, ElMismoEstadoLoVuelveATenerAlInstante) {
  CarpetaTemporal t;
  AppState estado;
  ASSERT_TRUE(bloquear_instancia(estado, t.ruta));
  const auto primero = estado.archivo_bloqueo.copiar();
  // Even with the file gone, the held lock answers without touching the folder.
  fs::remove(t.ruta / "zulk.lock");
  ASSERT_TRUE(bloquear_instancia(estado, t.ruta));
  EXPECT_EQ(estado.archivo_bloqueo.copiar(), primero);
  EXPECT_FALSE(fs::exists(t.ruta / "zulk.lock"));
}

TEST(Bloqueo, OtroEstadoDelMismoProcesoEsRechazado) {
  CarpetaTemporal t;
  AppState primero, segundo;
  ASSERT_TRUE(bloquear_instancia(primero, t.ruta));
  auto r = bloquear_instancia(segundo, t.ruta);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Zulk ya está abierta. Usa el icono junto al reloj de Windows.");
  EXPECT_FALSE(segundo.archivo_bloqueo.copiar()) << "a refusal leaves the state as it was";
}

TEST(Bloqueo, OtroProcesoEsRechazado) {
  CarpetaTemporal t;
  AppState estado;
  ASSERT_TRUE(bloquear_instancia(estado, t.ruta));
  const int codigo = en_otro_proceso([&] {
    AppState propio;
    auto r = bloquear_instancia(propio, t.ruta);
    return !r && r.error() == zulk_ya_abierta ? 0 : 1;
  });
  EXPECT_EQ(codigo, 0);
}

TEST(Bloqueo, CuandoElDuenoMuereOtroLoObtiene) {
  CarpetaTemporal t;
  int listo[2], fin[2];
  ASSERT_EQ(::pipe(listo), 0);
  ASSERT_EQ(::pipe(fin), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    AppState propio;
    const char c = bloquear_instancia(propio, t.ruta) ? 'y' : 'n';
    (void)::write(listo[1], &c, 1);
    char nada;
    (void)::read(fin[0], &nada, 1);  // held until killed
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(listo[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  AppState estado;
  EXPECT_FALSE(bloquear_instancia(estado, t.ruta));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  auto r = bloquear_instancia(estado, t.ruta);
  EXPECT_TRUE(r) << r.error();
  for (int fd : {listo[0], listo[1], fin[0], fin[1]}) ::close(fd);
}

TEST(Bloqueo, UnaCarpetaImposibleDaElTextoDelSistemaYSePuedeReintentar) {
  CarpetaTemporal t;
  std::ofstream(t.ruta / "archivo") << "x";
  AppState estado;
  auto r = bloquear_instancia(estado, t.ruta / "archivo" / "config");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find(std::strerror(ENOTDIR)), std::string::npos) << r.error();
  EXPECT_FALSE(estado.archivo_bloqueo.copiar());
  EXPECT_TRUE(bloquear_instancia(estado, t.ruta / "config"));
}

}  // namespace
}  // namespace zulk::app
