// Resolves the per-user folders (ZULK_HOME, XDG or /var/lib/zulk) and creates folders private
// to their owner, or passable by the database account when running as root.
#include "plataforma/carpetas.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fmt/format.h>

namespace zulk::plataforma {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> variable(const char* nombre) {
  const char* v = std::getenv(nombre);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> carpeta_personal() {
  if (auto h = variable("HOME")) return h;
  // No HOME (a service, a stripped environment): the account database still knows it.
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* resultado = nullptr;
  if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &resultado) != 0 || !resultado ||
      !pw.pw_dir || !*pw.pw_dir)
    return std::nullopt;
  return std::string(pw.pw_dir);
}

// XDG says a relative value is to be ignored.
std::optional<fs::path> absoluta(const std::optional<std::string>& v) {
  if (!v || v->empty()) return std::nullopt;
  fs::path p(*v);
  if (!p.is_absolute()) return std::nullopt;
  return p.lexically_normal();
}

bool bajo(const fs::path& ruta, const fs::path& desde) {
  auto a = ruta.begin();
  for (const auto& b : desde) {
    if (a == ruta.end() || *a != b) return false;
    ++a;
  }
  return true;
}

// "/a/b/" and "/a/b" name the same folder.
fs::path sin_separador_final(fs::path p) {
  p = p.lexically_normal();
  if (!p.empty() && !p.has_filename()) p = p.parent_path();
  return p;
}

}  // namespace

Entorno Entorno::actual() {
  return Entorno{variable("ZULK_HOME"), variable("XDG_CONFIG_HOME"), variable("XDG_DATA_HOME"),
                 carpeta_personal(), como_root()};
}

bool como_root() { return geteuid() == 0; }

std::expected<Carpetas, std::string> carpetas_de_usuario(const Entorno& e) {
  if (e.zulk_home && !e.zulk_home->empty()) {
    std::error_code ec;
    fs::path base = fs::absolute(*e.zulk_home, ec);
    if (ec) return std::unexpected(fmt::format("{} ({})", ec.message(), *e.zulk_home));
    base = sin_separador_final(base);
    return Carpetas{base / "config", base / "data", base};
  }
  // Root's home is closed to the database account, so root's folders live elsewhere.
  if (e.root) {
    const fs::path base = "/var/lib/zulk";
    return Carpetas{base / "config", base / "data", base};
  }
  const auto home = absoluta(e.home);
  const auto config = absoluta(e.xdg_config_home);
  const auto data = absoluta(e.xdg_data_home);
  if ((!config || !data) && !home)
    return std::unexpected(std::string("No se encontró la carpeta personal del usuario (HOME)."));
  return Carpetas{(config ? *config : *home / ".config") / "zulk",
                  (data ? *data : *home / ".local" / "share") / "zulk", {}};
}

std::expected<Carpetas, std::string> carpetas_de_usuario() { return carpetas_de_usuario(Entorno::actual()); }

std::string texto_sistema(int codigo, const fs::path& ruta) {
  return fmt::format("{} ({})", std::strerror(codigo), ruta.string());
}

std::expected<void, std::string> crear_carpeta(const fs::path& carpeta, const OpcionesCarpeta& opciones) {
  const mode_t modo = opciones.de_paso ? 0711 : 0700;
  const fs::path desde = sin_separador_final(opciones.desde);
  fs::path actual;
  for (const auto& parte : carpeta.lexically_normal()) {
    if (parte.empty()) continue;
    actual /= parte;
    if (actual == actual.root_path()) continue;
    struct stat st{};
    if (::stat(actual.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return std::unexpected(texto_sistema(ENOTDIR, actual));
      if (opciones.de_paso && !desde.empty() && bajo(actual, desde) && st.st_uid == geteuid() &&
          (st.st_mode & 0011) != 0011) {
        if (::chmod(actual.c_str(), (st.st_mode & 07777) | 0011) != 0)
          return std::unexpected(texto_sistema(errno, actual));
      }
      continue;
    }
    if (errno != ENOENT) return std::unexpected(texto_sistema(errno, actual));
    if (::mkdir(actual.c_str(), modo) != 0) {
      // Someone else made it meanwhile: fine when it is a folder.
      if (errno == EEXIST && ::stat(actual.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return std::unexpected(texto_sistema(errno, actual));
    }
    // The umask may have narrowed 0711; the mode is meant exactly.
    if (::chmod(actual.c_str(), modo) != 0) return std::unexpected(texto_sistema(errno, actual));
  }
  return {};
}

}  // namespace zulk::plataforma
