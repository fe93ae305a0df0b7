// The per-user protection key (created once, never replaced) and sealing with secretbox.
//
// Sealed form: "ZLP" and a format version byte, 8 bytes naming the key, the 24-byte nonce,
// then secretbox's tag and ciphertext. The key's name tells "another key" from "damaged".
#include "plataforma/proteccion.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "plataforma/carpetas.hpp"
#include "plataforma/descriptor.hpp"

namespace zulk::plataforma {

namespace fs = std::filesystem;

namespace {

constexpr unsigned char firma[] = {'Z', 'L', 'P'};
constexpr unsigned char version_formato = 1;
constexpr std::size_t largo_id = 8;
constexpr std::size_t largo_cabecera = sizeof firma + 1 + largo_id + crypto_secretbox_NONCEBYTES;
static_assert(crypto_secretbox_KEYBYTES == 32);

// Wiped when it goes, so the key does not linger in freed memory.
struct Clave {
  std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes{};
  Clave() = default;
  Clave(const Clave&) = delete;
  Clave& operator=(const Clave&) = delete;
  ~Clave() { sodium_memzero(bytes.data(), bytes.size()); }

  // A keyed hash of a fixed text: names the key without telling anything about it.
  std::array<unsigned char, largo_id> id() const {
    static constexpr unsigned char texto[] = "zulk:proteccion:id";
    std::array<unsigned char, crypto_generichash_BYTES_MIN> h{};
    crypto_generichash(h.data(), h.size(), texto, sizeof texto - 1, bytes.data(), bytes.size());
    std::array<unsigned char, largo_id> r{};
    std::memcpy(r.data(), h.data(), r.size());
    return r;
  }
};

std::expected<void, std::string> iniciar_sodium() {
  static const int r = sodium_init();
  if (r < 0) return std::unexpected(std::string("No se pudo iniciar libsodium."));
  return {};
}

std::expected<void, std::string> escribir_todo(int fd, const unsigned char* datos, std::size_t n,
                                               const fs::path& ruta) {
  while (n > 0) {
    const ssize_t w = ::write(fd, datos, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(texto_sistema(errno, ruta));
    }
    datos += w;
    n -= static_cast<std::size_t>(w);
  }
  return {};
}

std::expected<void, std::string> leer_clave(const fs::path& ruta, int fd, Clave& clave) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return std::unexpected(texto_sistema(errno, ruta));
  if (!S_ISREG(st.st_mode))
    return std::unexpected(fmt::format("La clave de protección {} no es un archivo.", ruta.string()));
  // One byte more than the key, to tell a long file from a good one.
  std::array<unsigned char, crypto_secretbox_KEYBYTES + 1> buffer{};
  std::size_t leidos = 0;
  while (leidos < buffer.size()) {
    const ssize_t r = ::read(fd, buffer.data() + leidos, buffer.size() - leidos);
    if (r < 0) {
      if (errno == EINTR) continue;
      sodium_memzero(buffer.data(), buffer.size());
      return std::unexpected(texto_sistema(errno, ruta));
    }
    if (r == 0) break;
    leidos += static_cast<std::size_t>(r);
  }
  std::memcpy(clave.bytes.data(), buffer.data(), clave.bytes.size());
  sodium_memzero(buffer.data(), buffer.size());
  // A damaged key is never replaced: that would lose every secret sealed with it.
  if (leidos != crypto_secretbox_KEYBYTES)
    return std::unexpected(fmt::format("La clave de protección {} está dañada: debe tener {} bytes y tiene {}.",
                                       ruta.string(), crypto_secretbox_KEYBYTES,
                                       leidos == buffer.size() ? "más" : std::to_string(leidos)));
  return {};
}

std::string nombre_temporal() {
  static constexpr char alfabeto[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s = fmt::format(".{}.tmp", archivo_clave);
  for (int i = 0; i < 6; ++i) s.push_back(alfabeto[randombytes_uniform(sizeof alfabeto - 1)]);
  return s;
}

// Writes a fresh key under a temporary name and links it into place: the key file appears
// whole or not at all, so a racing process never reads half a key. When another process won,
// its key is the one.
std::expected<bool, std::string> crear_clave(const fs::path& carpeta, const fs::path& ruta) {
  if (auto r = crear_carpeta(carpeta); !r) return std::unexpected(r.error());
  Clave nueva;
  randombytes_buf(nueva.bytes.data(), nueva.bytes.size());
  fs::path temporal;
  Descriptor fd;
  for (int intento = 0; intento < 100 && !fd; ++intento) {
    temporal = carpeta / nombre_temporal();
    fd = Descriptor(::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd && errno != EEXIST) return std::unexpected(texto_sistema(errno, temporal));
  }
  if (!fd) return std::unexpected(texto_sistema(EEXIST, temporal));
  auto r = escribir_todo(fd.get(), nueva.bytes.data(), nueva.bytes.size(), temporal);
  if (r && ::fsync(fd.get()) != 0) r = std::unexpected(texto_sistema(errno, temporal));
  bool ganada = false;
  if (r) {
    if (::link(temporal.c_str(), ruta.c_str()) == 0)
      ganada = true;
    else if (errno != EEXIST)
      r = std::unexpected(texto_sistema(errno, ruta));
  }
  ::unlink(temporal.c_str());
  if (!r) return std::unexpected(r.error());
  if (ganada) {
    Descriptor dir(::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
  }
  return ganada;
}

std::expected<void, std::string> cargar_clave(const fs::path& carpeta, Clave& clave) {
  const fs::path ruta = carpeta / archivo_clave;
  for (int intento = 0; intento < 2; ++intento) {
    Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd) return leer_clave(ruta, fd.get(), clave);
    if (errno != ENOENT) return std::unexpected(texto_sistema(errno, ruta));
    auto creada = crear_clave(carpeta, ruta);
    if (!creada) return std::unexpected(creada.error());
    // Read back what is in place, whether ours or the winner's.
  }
  return std::unexpected(texto_sistema(ENOENT, ruta));
}

std::vector<unsigned char> sellar(std::span<const unsigned char> datos, const Clave& clave) {
  std::vector<unsigned char> r(largo_cabecera + crypto_secretbox_MACBYTES + datos.size());
  unsigned char* p = r.data();
  std::memcpy(p, firma, sizeof firma);
  p += sizeof firma;
  *p++ = version_formato;
  const auto id = clave.id();
  std::memcpy(p, id.data(), id.size());
  p += id.size();
  unsigned char* nonce = p;
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  p += crypto_secretbox_NONCEBYTES;
  crypto_secretbox_easy(p, datos.data(), datos.size(), nonce, clave.bytes.data());
  return r;
}

std::expected<std::vector<unsigned char>, std::string> abrir(std::span<const unsigned char> sellado,
                                                             const Clave& clave) {
  if (sellado.size() < largo_cabecera + crypto_secretbox_MACBYTES ||
      std::memcmp(sellado.data(), firma, sizeof firma) != 0)
    return std::unexpected(std::string("El dato protegido no tiene el formato de Zulk."));
  if (sellado[sizeof firma] != version_formato)
    return std::unexpected(fmt::format("El dato protegido usa un formato desconocido (versión {}).",
                                       sellado[sizeof firma]));
  const unsigned char* id = sellado.data() + sizeof firma + 1;
  const auto propio = clave.id();
  if (std::memcmp(id, propio.data(), propio.size()) != 0)
    return std::unexpected(std::string("El dato fue protegido en otra cuenta de usuario o en otro equipo."));
  const unsigned char* nonce = id + largo_id;
  const unsigned char* caja = nonce + crypto_secretbox_NONCEBYTES;
  const std::size_t largo_caja = sellado.size() - largo_cabecera;
  std::vector<unsigned char> r(largo_caja - crypto_secretbox_MACBYTES);
  if (crypto_secretbox_open_easy(r.data(), caja, largo_caja, nonce, clave.bytes.data()) != 0) {
    sodium_memzero(r.data(), r.size());
    return std::unexpected(std::string("El dato protegido está dañado."));
  }
  return r;
}

}  // namespace

std::expected<std::vector<unsigned char>, std::string> cifrado_windows(std::span<const unsigned char> datos,
                                                                       Direccion direccion,
                                                                       const fs::path& carpeta_clave) {
  if (datos.size() > maximo_protegible)
    return std::unexpected(fmt::format("El dato supera el tamaño máximo de {} bytes.", maximo_protegible));
  if (auto r = iniciar_sodium(); !r) return std::unexpected(r.error());
  Clave clave;
  if (auto r = cargar_clave(carpeta_clave, clave); !r) return std::unexpected(r.error());
  if (direccion == Direccion::proteger) return sellar(datos, clave);
  return abrir(datos, clave);
}

std::expected<std::vector<unsigned char>, std::string> cifrado_windows(std::span<const unsigned char> datos,
                                                                       Direccion direccion) {
  auto carpetas = carpetas_de_usuario();
  if (!carpetas) return std::unexpected(carpetas.error());
  return cifrado_windows(datos, direccion, carpetas->local);
}

}  // namespace zulk::plataforma
