// The installer's file work: written to a new file of our own, checked through the
// descriptor that then runs, so the bytes that run are the bytes checked.
#include "actualizaciones/instalador.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "comun/hex.hpp"
#include "plataforma/carpetas.hpp"

extern char** environ;

namespace zulk::actualizaciones {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t bloque = 32 * 1024;

bool es_nombre_instalador(std::string_view n) { return n.starts_with("Zulk-") && n.ends_with(".exe"); }

// Written to disk as it arrives; counted against the signed size before each piece is kept.
class Escritor final : public comun::Receptor {
 public:
  enum class Fallo { ninguno, estado, contenido, escritura };
  Escritor(const fs::path& carpeta, std::optional<InstaladorTemporal>& destino, std::uint64_t bytes,
           const comandos::Canal* avance)
      : carpeta_(carpeta), destino_(destino), bytes_(bytes), avance_(avance) {}

  bool inicio(long estado, std::optional<std::uint64_t> declarado) override {
    if (estado != 200) return parar(Fallo::estado);
    if (declarado && *declarado != bytes_) return parar(Fallo::contenido);
    auto creado = InstaladorTemporal::crear(carpeta_);
    if (!creado) return parar(Fallo::escritura);
    destino_.emplace(std::move(*creado));
    return true;
  }
  bool pieza(std::string_view datos) override {
    recibidos += datos.size();
    if (recibidos > bytes_) return parar(Fallo::contenido);
    while (!datos.empty()) {
      const ssize_t n = ::write(destino_->fd(), datos.data(), datos.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return parar(Fallo::escritura);
      datos.remove_prefix(static_cast<std::size_t>(n));
    }
    const std::uint64_t porcentaje = recibidos * 100 / bytes_;
    if (porcentaje > enviado_) {
      enviado_ = porcentaje;
      if (avance_) comandos::avisar_avance(*avance_, "Descargando instalador", porcentaje, 100);
    }
    return true;
  }

  Fallo fallo = Fallo::ninguno;
  std::uint64_t recibidos = 0;

 private:
  bool parar(Fallo f) {
    fallo = f;
    return false;
  }
  const fs::path& carpeta_;
  std::optional<InstaladorTemporal>& destino_;
  std::uint64_t bytes_;
  const comandos::Canal* avance_;
  std::uint64_t enviado_ = 0;
};

std::string nombre_al_azar() {
  static constexpr char letras[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string n = "Zulk-";
  for (int i = 0; i < 6; ++i) n += letras[randombytes_uniform(sizeof letras - 1)];
  return n + ".exe";
}

}  // namespace

std::expected<fs::path, std::string_view> carpeta_descargas(const plataforma::Aplicacion& app) {
  auto local = app.carpeta_local();
  if (!local || local->empty()) return std::unexpected(mensaje_preparacion);
  return *local / "Actualizaciones";
}

std::expected<InstaladorTemporal, std::string_view> InstaladorTemporal::crear(const fs::path& carpeta) {
  if (!plataforma::crear_carpeta(carpeta)) return std::unexpected(mensaje_preparacion);
  for (int intento = 0; intento < 16; ++intento) {
    fs::path ruta = carpeta / nombre_al_azar();
    const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
    if (fd >= 0) return InstaladorTemporal(std::move(ruta), plataforma::Descriptor(fd));
    if (errno != EEXIST) break;
  }
  return std::unexpected(mensaje_preparacion);
}

InstaladorTemporal::~InstaladorTemporal() {
  // A running installer may still need its file; the next start removes it then.
  if (!ruta_.empty()) ::unlink(ruta_.c_str());
}

std::expected<void, std::string_view> InstaladorTemporal::cerrar() {
  if (!escritura_) return {};
  const bool sincronizado = ::fsync(escritura_.get()) == 0;
  const bool cerrado = ::close(escritura_.soltar()) == 0;
  if (!sincronizado || !cerrado) return std::unexpected(mensaje_preparacion);
  return {};
}

std::expected<void, std::string_view> descargar_instalador(const ClienteActualizaciones& cliente,
                                                           const Publicacion& publicacion, const fs::path& carpeta,
                                                           std::optional<InstaladorTemporal>& destino,
                                                           const comandos::Canal* avance) {
  comun::OpcionesHttp opciones = cliente.opciones;
  opciones.total = 600s;
  Escritor escritor(carpeta, destino, publicacion.bytes, avance);
  const std::string url = cliente.base + "/Zulk-Setup-" + publicacion.version + ".exe";
  const auto estado = comun::recibir_http(opciones, cliente.recepcion, {"GET", url, {}, {}}, escritor, comun::Plazo::desde_ahora(600s));
  switch (escritor.fallo) {
    case Escritor::Fallo::estado: return std::unexpected(mensaje_descarga);
    case Escritor::Fallo::contenido: return std::unexpected(mensaje_verificacion);
    case Escritor::Fallo::escritura: return std::unexpected(mensaje_preparacion);
    case Escritor::Fallo::ninguno: break;
  }
  if (!estado) return std::unexpected(mensaje_canal);
  if (escritor.recibidos != publicacion.bytes || !destino) return std::unexpected(mensaje_verificacion);
  return destino->cerrar();
}

std::expected<plataforma::Descriptor, std::string_view> verificar_instalador(const fs::path& ruta,
                                                                             const Publicacion& publicacion) {
  plataforma::Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return std::unexpected(mensaje_preparacion);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected(mensaje_preparacion);
  if (static_cast<std::uint64_t>(st.st_size) != publicacion.bytes) return std::unexpected(mensaje_verificacion);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1) return std::unexpected(mensaje_preparacion);
  std::unique_ptr<char[]> buffer(new char[bloque]);
  for (off_t desde = 0;;) {
    const ssize_t n = ::pread(fd.get(), buffer.get(), bloque, desde);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(mensaje_preparacion);
    if (n == 0) break;
    if (EVP_DigestUpdate(md.get(), buffer.get(), static_cast<std::size_t>(n)) != 1)
      return std::unexpected(mensaje_preparacion);
    desde += n;
  }
  unsigned char resumen[EVP_MAX_MD_SIZE];
  unsigned int largo = 0;
  if (EVP_DigestFinal_ex(md.get(), resumen, &largo) != 1) return std::unexpected(mensaje_preparacion);
  const std::string calculado = comun::a_hex(std::string_view(reinterpret_cast<const char*>(resumen), largo));
  if (calculado.size() != publicacion.sha256.size()) return std::unexpected(mensaje_verificacion);
  for (std::size_t i = 0; i < calculado.size(); ++i)
    if (comun::valor_hex(publicacion.sha256[i]) != comun::valor_hex(calculado[i]))
      return std::unexpected(mensaje_verificacion);
  return fd;
}

bool iniciar_instalador(const fs::path& ruta, int instalador) {
  // Everything the children need is made before fork: after it only async-signal-safe calls.
  std::string nombre = ruta.string();
  char argumento[] = "/ZULKUPDATE";
  char* argv[] = {nombre.data(), argumento, nullptr};
  plataforma::Descriptor nulo(::open("/dev/null", O_RDWR | O_CLOEXEC));
  int tubo[2];
  if (!nulo || ::pipe2(tubo, O_CLOEXEC) != 0) return false;
  plataforma::Descriptor lectura(tubo[0]), escritura(tubo[1]);

  // Two forks: the installer is nobody's child here, so nothing waits for it.
  const pid_t intermedio = ::fork();
  if (intermedio < 0) return false;
  if (intermedio == 0) {
    const pid_t instalador_pid = ::fork();
    if (instalador_pid != 0) ::_exit(instalador_pid < 0 ? 1 : 0);
    int error = 0;
    sigset_t todas;
    sigemptyset(&todas);
    struct sigaction por_defecto {};
    por_defecto.sa_handler = SIG_DFL;
    if (::setsid() < 0 || ::dup2(nulo.get(), 0) < 0 || ::dup2(nulo.get(), 1) < 0 || ::dup2(nulo.get(), 2) < 0 ||
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0 || ::fcntl(instalador, F_SETFD, 0) != 0) {
      error = errno;
    } else {
      ::sigaction(SIGPIPE, &por_defecto, nullptr);
      ::sigprocmask(SIG_SETMASK, &todas, nullptr);
      // A script's interpreter opens the descriptor again by its /dev/fd name: it stays open.
      ::fexecve(instalador, argv, environ);
      error = errno;
    }
    (void)!::write(escritura.get(), &error, sizeof error);
    ::_exit(127);
  }
  escritura = plataforma::Descriptor();
  int estado = 0;
  while (::waitpid(intermedio, &estado, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t n;
  while ((n = ::read(lectura.get(), &error, sizeof error)) < 0 && errno == EINTR) {
  }
  // The pipe closes on exec: nothing to read means the installer runs.
  return WIFEXITED(estado) && WEXITSTATUS(estado) == 0 && n == 0;
}

void limpiar_instaladores(const plataforma::Aplicacion& app) {
  auto carpeta = carpeta_descargas(app);
  if (!carpeta) return;
  std::error_code ec;
  fs::directory_iterator it(*carpeta, ec), fin;
  for (; !ec && it != fin; it.increment(ec)) {
    const std::string nombre = it->path().filename().string();
    std::error_code e;
    // symlink_status: a link named like an installer is not one.
    if (es_nombre_instalador(nombre) && fs::symlink_status(it->path(), e).type() == fs::file_type::regular)
      fs::remove(it->path(), e);
  }
}

}  // namespace zulk::actualizaciones
