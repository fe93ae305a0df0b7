// Downloading and verifying a 200 MiB installer from the loopback fake update server, as the
// install command does (streamed to disk, then hashed in 32 KiB reads), beside the floor of
// `curl -o` plus `sha256sum` of the same file. Peak memory is the growth of a child's resident
// set over the run, which must stay flat whatever the size.
//   bench_actualizaciones [MiB]
#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "actualizaciones/instalador.hpp"
#include "comun.hpp"

namespace fs = std::filesystem;
using zulk::bench::morir;
using zulk::bench::Reloj;
using zulk::bench::segundos;

namespace {

struct Fake {
  pid_t pid = -1;
  std::string base, ca, clave;
  ~Fake() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

void lanzar(Fake& f, const fs::path& instalador) {
  int tubo[2];
  if (pipe(tubo) != 0) morir("pipe");
  f.pid = fork();
  if (f.pid == 0) {
    dup2(tubo[1], 1);
    close(tubo[0]);
    const std::string binario = std::string(ZULK_CONSTRUCCION) + "/tests/fake_actualizaciones";
    execl(binario.c_str(), binario.c_str(), "--version", "0.2.10", "--instalador", instalador.c_str(), nullptr);
    _exit(127);
  }
  close(tubo[1]);
  FILE* salida = fdopen(tubo[0], "r");
  char linea[1024] = {};
  if (!salida || !fgets(linea, sizeof linea, salida)) morir("the fake update server did not start");
  fclose(salida);
  char base[256], ca[512], clave[128];
  if (std::sscanf(linea, "%255s %511s %127s", base, ca, clave) != 3) morir("unreadable line from the fake");
  f.base = base, f.ca = ca, f.clave = clave;
}

}  // namespace

int main(int argc, char** argv) {
  zulk::bench::nombre_programa = "bench_actualizaciones";
  if (sodium_init() < 0) morir("sodium_init");
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200;
  const std::uint64_t bytes = mib * 1024 * 1024;
  char plantilla[] = "/tmp/zulk-bench-actualizaciones-XXXXXX";
  if (!mkdtemp(plantilla)) morir("mkdtemp");
  const fs::path casa = plantilla;
  struct Limpiar {
    fs::path p;
    ~Limpiar() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } limpiar{casa};

  // Random bytes: nothing on the way can compress them.
  const fs::path origen = casa / "Zulk-Setup.exe";
  {
    std::ofstream f(origen, std::ios::binary);
    std::vector<unsigned char> bloque(1 << 20);
    for (std::uint64_t i = 0; i < mib; ++i) {
      randombytes_buf(bloque.data(), bloque.size());
      f.write(reinterpret_cast<const char*>(bloque.data()), static_cast<std::streamsize>(bloque.size()));
    }
  }
  const std::string sha = [&] {
    const std::string r = zulk::bench::en_hijo([&] {
      std::string s;
      FILE* p = popen(("sha256sum " + origen.string()).c_str(), "r");
      char b[128] = {};
      if (p && fgets(b, sizeof b, p)) s.assign(b, 64);
      if (p) pclose(p);
      return s;
    });
    if (r.size() != 64) morir("sha256sum");
    return r;
  }();
  Fake fake;
  lanzar(fake, origen);
  setenv("ZULK_PRUEBA_CANAL", fake.base.c_str(), 1);
  setenv("ZULK_PRUEBA_CLAVE", fake.clave.c_str(), 1);
  setenv("ZULK_PRUEBA_CA", fake.ca.c_str(), 1);
  zulk::actualizaciones::Publicacion publicacion{"zulk-windows-x64-beta-v1", "0.2.10", "N", bytes, sha};
  const fs::path carpeta = casa / "Actualizaciones";

  fmt::print("Installer: {} MiB of random bytes from the loopback HTTPS fake (TLS 1.3). Times are wall clock,\n"
             "median of 3; memory is the growth of the peak resident set of a child process over the run.\n\n",
             mib);
  fmt::print("| road | time | throughput | peak growth |\n|---|---|---|---|\n");
  const auto fila = [&](const char* nombre, bool memoria, const std::function<bool()>& trabajo) {
    std::vector<double> tiempos;
    long crecimiento = 0;
    for (int i = 0; i < 3; ++i) {
      const std::string r = zulk::bench::en_hijo([&] {
        const long antes = zulk::bench::pico_kib();
        const auto t = Reloj::now();
        const bool bien = trabajo();
        return fmt::format("{} {} {}", bien ? 1 : 0, segundos(t), zulk::bench::pico_kib() - antes);
      });
      int bien = 0;
      double s = 0;
      long kib = 0;
      if (std::sscanf(r.c_str(), "%d %lf %ld", &bien, &s, &kib) != 3 || !bien) morir(std::string(nombre) + " failed");
      tiempos.push_back(s);
      crecimiento = std::max(crecimiento, kib);
    }
    std::sort(tiempos.begin(), tiempos.end());
    fmt::print("| {} | {:.2f} s | {:.0f} MiB/s | {} |\n", nombre, tiempos[1], static_cast<double>(mib) / tiempos[1],
               memoria ? fmt::format("{} KiB", crecimiento) : std::string("(other processes)"));
  };
  fila("download and verify (the command's steps 9 to 13)", true, [&] {
    auto cliente = zulk::actualizaciones::cliente_actualizaciones();
    if (!cliente) return false;
    std::optional<zulk::actualizaciones::InstaladorTemporal> temporal;
    if (!zulk::actualizaciones::descargar_instalador(*cliente, publicacion, carpeta, temporal, nullptr)) return false;
    return zulk::actualizaciones::verificar_instalador(temporal->ruta(), publicacion).has_value();
  });
  fila("floor: curl -o, then sha256sum", false, [&] {
    const std::string destino = (casa / "curl.exe").string();
    const std::string orden = fmt::format("curl -sS --fail --cacert '{}' -o '{}' '{}/Zulk-Setup-0.2.10.exe' && sha256sum '{}' >/dev/null",
                                          fake.ca, destino, fake.base, destino);
    const bool bien = std::system(orden.c_str()) == 0;
    fs::remove(destino);
    return bien;
  });
  return 0;
}
