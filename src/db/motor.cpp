// Unpacking the carried engine safely, and recognising installed engines.
#include "db/motor.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "plataforma/descriptor.hpp"

namespace zulk::db {

namespace fs = std::filesystem;

namespace {

struct CerrarLectura {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct CerrarEscritura {
  void operator()(archive* a) const { archive_write_free(a); }
};

// A relative path that stays inside its folder: no root, no "..". Empty for "." itself.
std::optional<fs::path> ruta_interna(std::string_view nombre) {
  if (nombre.empty() || nombre.front() == '/') return std::nullopt;
  fs::path limpia;
  for (const auto& parte : fs::path(nombre)) {
    if (parte == "..") return std::nullopt;
    if (parte.empty() || parte == ".") continue;
    limpia /= parte;
  }
  return limpia;
}

// A link's target may only lead down from the link's own folder: no root and no "..",
// so no chain of links can climb out either.
bool enlace_interno(std::string_view destino) {
  auto ruta = ruta_interna(destino);
  return ruta && !ruta->empty();
}

std::string texto_libarchive(archive* a) {
  const char* t = archive_error_string(a);
  return t ? t : "error de libarchive";
}

// The links that the npm package records instead of carrying ("native/lib/x.so" names).
std::expected<void, std::string> crear_enlaces(const fs::path& carpeta) {
  std::ifstream archivo(carpeta / "pg-symlinks.json");
  if (!archivo) return {};
  auto lista = nlohmann::json::parse(archivo, nullptr, false);
  if (!lista.is_array()) return std::unexpected("pg-symlinks.json no es una lista");
  auto sin_prefijo = [](const nlohmann::json& v) -> std::optional<fs::path> {
    if (!v.is_string()) return std::nullopt;
    std::string_view t = v.get_ref<const std::string&>();
    if (t.starts_with("native/")) t.remove_prefix(7);
    return ruta_interna(t);
  };
  for (const auto& e : lista) {
    if (!e.is_object() || !e.contains("source") || !e.contains("target"))
      return std::unexpected("pg-symlinks.json tiene una entrada sin source o target");
    auto origen = sin_prefijo(e["source"]);
    auto enlace = sin_prefijo(e["target"]);
    if (!origen || !enlace || origen->empty()) return std::unexpected("pg-symlinks.json nombra una ruta fuera del motor: " + e.dump());
    fs::path valor = origen->lexically_relative(enlace->parent_path());
    if (enlace->empty() || !enlace_interno(valor.string()))
      return std::unexpected("pg-symlinks.json nombra una ruta fuera del motor: " + e.dump());
    std::error_code ec;
    if (fs::exists(fs::symlink_status(carpeta / *enlace, ec))) continue;
    fs::create_symlink(valor, carpeta / *enlace, ec);
    if (ec) return std::unexpected((carpeta / *enlace).string() + ": " + ec.message());
  }
  return {};
}

std::optional<Semver> version_de_postgres(std::string_view salida) {
  // "postgres (PostgreSQL) 17.5" or "... 17.5 (Debian 17.5-1)" or "... 18beta1".
  auto p = salida.find("(PostgreSQL) ");
  if (p == std::string_view::npos) return std::nullopt;
  std::string_view t = salida.substr(p + 13);
  auto leer = [&](std::uint64_t& n) {
    std::size_t i = 0;
    n = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i < 9) n = n * 10 + static_cast<std::uint64_t>(t[i++] - '0');
    t.remove_prefix(i);
    return i > 0;
  };
  Semver v;
  if (!leer(v.mayor)) return std::nullopt;
  if (!t.empty() && t[0] == '.') {
    t.remove_prefix(1);
    if (!leer(v.menor)) return std::nullopt;
  }
  return v;
}

bool existe(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

}  // namespace

fs::path distribucion_del_programa() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return exe.parent_path() / nombre_distribucion;
}

std::expected<void, std::string> desempacar_motor(const fs::path& archivo, const fs::path& carpeta_dada) {
  std::error_code ec;
  // Checked for links along its path by libarchive, so give it the real path.
  const fs::path carpeta = fs::canonical(carpeta_dada, ec);
  if (ec) return std::unexpected(carpeta_dada.string() + ": " + ec.message());

  std::unique_ptr<archive, CerrarLectura> lector(archive_read_new());
  std::unique_ptr<archive, CerrarEscritura> disco(archive_write_disk_new());
  if (!lector || !disco) return std::unexpected("sin memoria para libarchive");
  archive_read_support_filter_xz(lector.get());
  archive_read_support_format_tar(lector.get());
  archive_write_disk_set_options(disco.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  if (archive_read_open_filename(lector.get(), archivo.c_str(), 1 << 16) != ARCHIVE_OK)
    return std::unexpected(archivo.string() + ": " + texto_libarchive(lector.get()));

  archive_entry* entrada = nullptr;
  for (;;) {
    int r = archive_read_next_header(lector.get(), &entrada);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return std::unexpected(archivo.string() + ": " + texto_libarchive(lector.get()));
    const char* crudo = archive_entry_pathname(entrada);
    const std::string nombre = crudo ? crudo : "";
    auto ruta = ruta_interna(nombre);
    if (!ruta) return std::unexpected("entrada rechazada (ruta fuera del motor): " + nombre);
    const auto tipo = archive_entry_filetype(entrada);
    if (ruta->empty() && tipo == AE_IFDIR) continue;  // "./": the folder itself
    if (ruta->empty()) return std::unexpected("entrada rechazada (ruta fuera del motor): " + nombre);
    if (const char* enlace_duro = archive_entry_hardlink(entrada)) {
      auto destino = ruta_interna(enlace_duro);
      if (!destino || destino->empty()) return std::unexpected("entrada rechazada (enlace fuera del motor): " + nombre);
      archive_entry_set_hardlink(entrada, (carpeta / *destino).c_str());
    } else if (tipo == AE_IFLNK) {
      const char* destino = archive_entry_symlink(entrada);
      if (!destino || !enlace_interno(destino))
        return std::unexpected("entrada rechazada (enlace fuera del motor): " + nombre);
    } else if (tipo != AE_IFREG && tipo != AE_IFDIR) {
      return std::unexpected("entrada rechazada (tipo no permitido): " + nombre);
    }
    archive_entry_set_pathname(entrada, (carpeta / *ruta).c_str());
    if (archive_write_header(disco.get(), entrada) < ARCHIVE_WARN)
      return std::unexpected(nombre + ": " + texto_libarchive(disco.get()));
    if (archive_entry_size(entrada) > 0) {
      const void* bloque = nullptr;
      size_t tam = 0;
      la_int64_t desde = 0;
      while ((r = archive_read_data_block(lector.get(), &bloque, &tam, &desde)) == ARCHIVE_OK)
        if (archive_write_data_block(disco.get(), bloque, tam, desde) < ARCHIVE_WARN)
          return std::unexpected(nombre + ": " + texto_libarchive(disco.get()));
      if (r != ARCHIVE_EOF) return std::unexpected(nombre + ": " + texto_libarchive(lector.get()));
    }
    if (archive_write_finish_entry(disco.get()) < ARCHIVE_WARN)
      return std::unexpected(nombre + ": " + texto_libarchive(disco.get()));
  }
  if (archive_write_close(disco.get()) != ARCHIVE_OK) return std::unexpected(texto_libarchive(disco.get()));

  if (auto r = crear_enlaces(carpeta); !r) return r;
  for (const char* programa : {"bin/postgres", "bin/pg_ctl", "bin/initdb"})
    if (!existe(carpeta / programa)) return std::unexpected(std::string("la distribución no contiene ") + programa);
  return {};
}

std::expected<Motor, std::string> instalar_motor(const fs::path& distribucion, const fs::path& carpeta_motores,
                                                 const Cuenta& cuenta) {
  std::error_code ec;
  if (!fs::exists(carpeta_motores, ec)) {
    fs::create_directories(carpeta_motores, ec);
    if (ec) return std::unexpected(carpeta_motores.string() + ": " + ec.message());
    fs::permissions(carpeta_motores, fs::perms::owner_all, ec);
  }
  if (auto r = abrir_camino(cuenta, carpeta_motores / version_motor); !r) return std::unexpected(r.error());
  const fs::path destino = carpeta_motores / version_motor;
  Motor motor{destino, *leer_semver(version_motor), true};

  // One unpacker at a time; the second finds the folder in place.
  plataforma::Descriptor cerrojo(open((carpeta_motores / ".motor.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!cerrojo) return std::unexpected((carpeta_motores / ".motor.lock").string() + ": " + std::strerror(errno));
  while (flock(cerrojo.get(), LOCK_EX) != 0)
    if (errno != EINTR) return std::unexpected(std::string("flock: ") + std::strerror(errno));

  if (fs::exists(destino, ec)) {
    for (const char* programa : {"bin/postgres", "bin/pg_ctl"})
      if (!existe(destino / programa))
        return std::unexpected(destino.string() + " está incompleto: falta " + programa);
    struct stat st{};
    if (cuenta.cambiar && stat(destino.c_str(), &st) == 0 && st.st_uid != cuenta.uid)
      if (auto r = entregar(cuenta, destino); !r) return std::unexpected(r.error());
    return motor;
  }

  std::string plantilla = (carpeta_motores / ".tmpXXXXXX").string();
  if (!mkdtemp(plantilla.data())) return std::unexpected(plantilla + ": " + std::strerror(errno));
  const fs::path temporal = plantilla;
  auto fallar = [&](std::string causa) -> std::expected<Motor, std::string> {
    std::error_code ignorado;
    fs::remove_all(temporal, ignorado);
    return std::unexpected(std::move(causa));
  };
  if (auto r = desempacar_motor(distribucion, temporal); !r) return fallar(r.error());
  if (auto r = entregar(cuenta, temporal); !r) return fallar(r.error());
  fs::rename(temporal, destino, ec);
  if (ec) return fallar(destino.string() + ": " + ec.message());
  return motor;
}

std::expected<Motor, std::string> motor_externo(const fs::path& carpeta, const Cuenta& cuenta) {
  for (const char* programa : {"bin/postgres", "bin/pg_ctl"})
    if (!existe(carpeta / programa)) return std::unexpected("ZULK_MOTOR: falta " + (carpeta / programa).string());
  if (auto r = abrir_camino(cuenta, carpeta / "bin/postgres"); !r) return std::unexpected(r.error());
  auto salida = ejecutar(cuenta, {(carpeta / "bin/postgres").string(), "--version"}, std::chrono::seconds(30));
  if (!salida) return std::unexpected("ZULK_MOTOR: " + salida.error());
  auto version = version_de_postgres(salida->texto);
  if (salida->codigo != 0 || !version) return std::unexpected("ZULK_MOTOR: versión ilegible: " + salida->texto);
  if (version->mayor < 17)
    return std::unexpected("ZULK_MOTOR: PostgreSQL " + std::to_string(version->mayor) +
                           " no sirve; hace falta la versión 17 o posterior");
  return Motor{carpeta, *version, false};
}

std::optional<Semver> motor_instalado(const fs::directory_entry& entrada, std::uint64_t mayor) {
  auto version = leer_semver(entrada.path().filename().string());
  if (!version || !version->previa.empty() || version->mayor != mayor) return std::nullopt;
  for (const char* programa : {"bin/postgres", "bin/pg_ctl"})
    if (!existe(entrada.path() / programa)) return std::nullopt;
  return version;
}

}  // namespace zulk::db
