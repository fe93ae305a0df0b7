// Rebuilding pg_hba.conf around the managed blocks and writing it only when it changes.
#include "db/acceso.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace zulk::db {

namespace fs = std::filesystem;

namespace {

// A line that was the managed rule of older versions: "host all all 0.0.0.0/0 scram-sha-256".
bool regla_antigua(std::string_view linea) {
  static constexpr std::string_view campos[] = {"host", "all", "all", "0.0.0.0/0", "scram-sha-256"};
  std::size_t i = 0;
  while (!linea.empty()) {
    std::size_t inicio = linea.find_first_not_of(" \t");
    if (inicio == std::string_view::npos) break;
    linea.remove_prefix(inicio);
    std::size_t fin = std::min(linea.find_first_of(" \t"), linea.size());
    if (i >= std::size(campos) || linea.substr(0, fin) != campos[i]) return false;
    ++i;
    linea.remove_prefix(fin);
  }
  return i == std::size(campos);
}

std::vector<std::string_view> lineas(std::string_view texto) {
  std::vector<std::string_view> v;
  while (!texto.empty()) {
    std::size_t fin = texto.find('\n');
    std::string_view linea = texto.substr(0, fin);
    if (fin != std::string_view::npos && linea.ends_with('\r')) linea.remove_suffix(1);
    v.push_back(linea);
    if (fin == std::string_view::npos) break;
    texto.remove_prefix(fin + 1);
  }
  return v;
}

std::string error_de(const fs::path& ruta) { return ruta.string() + ": " + std::strerror(errno); }

}  // namespace

std::string texto_pg_hba(std::string_view actual, bool bloquear) {
  if (actual.starts_with(bloque_rechazo)) actual.remove_prefix(bloque_rechazo.size());
  auto ls = lineas(actual);
  std::string texto;
  for (std::size_t i = 0; i < ls.size(); ++i) {
    if (ls[i] == marca_lan) {
      // The marker goes; the line after it goes too when it is a managed rule.
      if (++i < ls.size() && !regla_antigua(ls[i]) && ls[i] != regla_lan && ls[i] != regla_lan_sin_tls)
        (texto += ls[i]) += '\n';
      continue;
    }
    (texto += ls[i]) += '\n';
  }
  while (!texto.empty() && std::string_view(" \t\n\r\v\f").find(texto.back()) != std::string_view::npos)
    texto.pop_back();
  texto += "\n\n";
  texto += marca_lan;
  texto += '\n';
  texto += regla_lan;
  texto += '\n';
  if (bloquear) texto.insert(0, bloque_rechazo);
  return texto;
}

std::expected<void, std::string> ajustar_pg_hba(const fs::path& datos, bool bloquear) {
  const fs::path ruta = datos / "pg_hba.conf";
  std::ifstream entrada(ruta, std::ios::binary);
  struct stat st{};
  if (!entrada || stat(ruta.c_str(), &st) != 0) return std::unexpected(error_de(ruta));
  std::ostringstream leido;
  leido << entrada.rdbuf();
  if (entrada.bad()) return std::unexpected(error_de(ruta));
  const std::string actual = leido.str();
  const std::string nuevo = texto_pg_hba(actual, bloquear);
  if (nuevo == actual) return {};

  std::string plantilla = (datos / ".tmpXXXXXX").string();
  int fd = mkostemp(plantilla.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(error_de(plantilla));
  const fs::path temporal = plantilla;
  auto fallar = [&](std::string error) -> std::expected<void, std::string> {
    if (fd >= 0) close(fd);
    unlink(temporal.c_str());
    return std::unexpected(std::move(error));
  };
  // The server reads the file as its own account: keep the old file's owner and mode.
  if (fchmod(fd, st.st_mode & 07777) != 0) return fallar(error_de(temporal));
  if ((st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd, st.st_uid, st.st_gid) != 0)
    return fallar(error_de(temporal));
  for (std::size_t hecho = 0; hecho < nuevo.size();) {
    ssize_t n = write(fd, nuevo.data() + hecho, nuevo.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fallar(error_de(temporal));
    hecho += static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0) return fallar(error_de(temporal));
  if (close(fd) != 0) {
    fd = -1;
    return fallar(error_de(temporal));
  }
  fd = -1;
  if (rename(temporal.c_str(), ruta.c_str()) != 0) return fallar(error_de(ruta));
  // Make the rename itself durable.
  if (int dir = open(datos.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

}  // namespace zulk::db
