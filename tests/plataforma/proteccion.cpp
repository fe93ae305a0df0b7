// Data protection: the per-user key file and the sealed form.
#include "plataforma/proteccion.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comun/carpeta_temporal.hpp"

namespace zulk::plataforma {
namespace {

namespace fs = std::filesystem;

using pruebas::CarpetaTemporal;

using Bytes = std::vector<unsigned char>;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::expected<Bytes, std::string> proteger(const Bytes& b, const fs::path& carpeta) {
  return cifrado_windows(b, Direccion::proteger, carpeta);
}
std::expected<Bytes, std::string> desproteger(const Bytes& b, const fs::path& carpeta) {
  return cifrado_windows(b, Direccion::desproteger, carpeta);
}

TEST(Proteccion, IdaYVuelta) {
  CarpetaTemporal t;
  Bytes binario(1000);
  for (std::size_t i = 0; i < binario.size(); ++i) binario[i] = static_cast<unsigned char>(i * 7);
  for (const Bytes& dato : {Bytes{}, bytes("x"), bytes("clave del servidor"), binario}) {
    auto sellado = proteger(dato, t.ruta);
    ASSERT_TRUE(sellado) << sellado.error();
    EXPECT_GT(sellado->size(), dato.size());
    auto abierto = desproteger(*sellado, t.ruta);
    ASSERT_TRUE(abierto) << abierto.error();
    EXPECT_EQ(*abierto, dato);
  }
}

TEST(Proteccion, CadaSelladoUsaUnNonceNuevo) {
  CarpetaTemporal t;
  auto a = proteger(bytes("igual"), t.ruta);
  auto b = proteger(bytes("igual"), t.ruta);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
}

TEST(Proteccion, LaClaveSeCreaUnaVezSoloParaSuDueno) {
  CarpetaTemporal t;
  const auto carpeta = t.ruta / "data";
  ASSERT_TRUE(proteger(bytes("a"), carpeta));
  const auto ruta = carpeta / archivo_clave;
  struct stat st{};
  ASSERT_EQ(::stat(ruta.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  const std::string clave = leer(ruta);
  ASSERT_TRUE(proteger(bytes("b"), carpeta));
  EXPECT_EQ(leer(ruta), clave);
  EXPECT_EQ(std::distance(fs::directory_iterator(carpeta), fs::directory_iterator()), 1)
      << "no temporary file is left beside the key";
}

TEST(Proteccion, LoSelladoConOtraClaveNoSeAbre) {
  CarpetaTemporal a, b;
  auto sellado = proteger(bytes("secreto"), a.ruta);
  ASSERT_TRUE(sellado);
  auto abierto = desproteger(*sellado, b.ruta);
  ASSERT_FALSE(abierto);
  EXPECT_EQ(abierto.error(), "El dato fue protegido en otra cuenta de usuario o en otro equipo.");
  EXPECT_NE(leer(a.ruta / archivo_clave), leer(b.ruta / archivo_clave));
}

TEST(Proteccion, UnSelladoAlteradoFalla) {
  CarpetaTemporal t;
  auto sellado = proteger(bytes("secreto"), t.ruta);
  ASSERT_TRUE(sellado);
  struct Caso {
    const char* nombre;
    Bytes dato;
    const char* error;
  };
  Bytes cifra = *sellado, version = *sellado, firma = *sellado, corto(sellado->begin(), sellado->begin() + 40);
  cifra.back() ^= 1;
  version[3] = 9;
  firma[0] = 'X';
  const Caso casos[] = {
      {"cifra", cifra, "El dato protegido está dañado."},
      {"version", version, "El dato protegido usa un formato desconocido (versión 9)."},
      {"firma", firma, "El dato protegido no tiene el formato de Zulk."},
      {"corto", corto, "El dato protegido no tiene el formato de Zulk."},
      {"vacio", {}, "El dato protegido no tiene el formato de Zulk."},
  };
  for (const auto& caso : casos) {
    auto r = desproteger(caso.dato, t.ruta);
    ASSERT_FALSE(r) << caso.nombre;
    EXPECT_EQ(r.error(), caso.error) << caso.nombre;
  }
}

TEST(Proteccion, UnaClaveDanadaEsUnErrorYNoSeReemplaza) {
  struct Caso {
    const char* nombre;
    std::string contenido;
    const char* detalle;
  };
  const Caso casos[] = {
      {"vacia", "", "debe tener 32 bytes y tiene 0."},
      {"corta", std::string(10, 'k'), "debe tener 32 bytes y tiene 10."},
      {"larga", std::string(33, 'k'), "debe tener 32 bytes y tiene más."},
  };
  for (const auto& caso : casos) {
    CarpetaTemporal t;
    const auto ruta = t.ruta / archivo_clave;
    std::ofstream(ruta, std::ios::binary) << caso.contenido;
    auto r = proteger(bytes("a"), t.ruta);
    ASSERT_FALSE(r) << caso.nombre;
    EXPECT_EQ(r.error(), "La clave de protección " + ruta.string() + " está dañada: " + caso.detalle);
    EXPECT_EQ(leer(ruta), caso.contenido) << caso.nombre;
  }
}

TEST(Proteccion, UnaCarpetaEnLugarDeLaClaveEsUnError) {
  CarpetaTemporal t;
  fs::create_directory(t.ruta / archivo_clave);
  auto r = proteger(bytes("a"), t.ruta);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "La clave de protección " + (t.ruta / archivo_clave).string() + " no es un archivo.");
}

// Processes that start together on a new folder all end up with the one key.
TEST(Proteccion, ProcesosQueCompitenUsanLaMismaClave) {
  CarpetaTemporal t;
  const auto carpeta = t.ruta / "data";
  constexpr int procesos = 8;
  int salida[2], largada[2];
  ASSERT_EQ(::pipe(salida), 0);
  ASSERT_EQ(::pipe(largada), 0);
  std::vector<pid_t> hijos;
  for (int i = 0; i < procesos; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(largada[1]);
      char c;
      (void)::read(largada[0], &c, 1);  // returns when the parent closes its end
      auto s = proteger(bytes("carrera"), carpeta);
      if (!s || s->size() > 255) ::_exit(1);
      const unsigned char n = static_cast<unsigned char>(s->size());
      Bytes mensaje{n};
      mensaje.insert(mensaje.end(), s->begin(), s->end());
      ::_exit(::write(salida[1], mensaje.data(), mensaje.size()) == static_cast<ssize_t>(mensaje.size()) ? 0 : 1);
    }
    hijos.push_back(pid);
  }
  ::close(largada[0]);
  ::close(largada[1]);
  ::close(salida[1]);
  for (pid_t pid : hijos) {
    int estado = 0;
    ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
  }
  Bytes todo;
  unsigned char buffer[4096];
  for (ssize_t n; (n = ::read(salida[0], buffer, sizeof buffer)) > 0;) todo.insert(todo.end(), buffer, buffer + n);
  ::close(salida[0]);
  int abiertos = 0;
  for (std::size_t i = 0; i < todo.size(); i += 1 + todo[i], ++abiertos) {
    auto r = desproteger(Bytes(todo.begin() + i + 1, todo.begin() + i + 1 + todo[i]), carpeta);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, bytes("carrera"));
  }
  EXPECT_EQ(abiertos, procesos);
}

TEST(Proteccion, RechazaMasDe4294967295Bytes) {
  CarpetaTemporal t;
  // Address space only: the pages are never touched, so nothing is allocated.
  const std::size_t largo = maximo_protegible + 1;
  void* p = ::mmap(nullptr, largo, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  const std::span<const unsigned char> enorme(static_cast<const unsigned char*>(p), largo);
  for (auto d : {Direccion::proteger, Direccion::desproteger}) {
    auto r = cifrado_windows(enorme, d, t.ruta);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "El dato supera el tamaño máximo de 4294967295 bytes.");
  }
  ::munmap(p, largo);
  EXPECT_FALSE(fs::exists(t.ruta / archivo_clave)) << "refused before the key is touched";
}

}  // namespace
}  // namespace zulk::plataforma
