// Reads `config.toml` (with the migration of the legacy plain password) and writes it whole
// through a temporary file. The conversion's texts follow the program's record-reading rules.
#include "app/configuracion.hpp"

#include "comandos/lector.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <sstream>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "app/secretos.hpp"
#include "comun/utf8.hpp"
#include "plataforma/carpetas.hpp"
#include "plataforma/descriptor.hpp"

namespace zulk::app {

namespace fs = std::filesystem;

namespace {

constexpr const char* nombre_archivo = "config.toml";

using comandos::lectura::entre_comillas;
using comandos::lectura::texto_flotante;

// The value found, as the "invalid type" and "invalid value" texts name it.
std::string hallado(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::string: return "string " + entre_comillas(n.as_string()->get());
    case toml::node_type::integer: return fmt::format("integer `{}`", n.as_integer()->get());
    case toml::node_type::floating_point: return fmt::format("floating point `{}`", texto_flotante(n.as_floating_point()->get()));
    case toml::node_type::boolean: return fmt::format("boolean `{}`", n.as_boolean()->get());
    case toml::node_type::array: return "sequence";
    // Tables, and TOML's dates and times, which reach the converter as maps.
    default: return "map";
  }
}

std::string tipo_invalido(const toml::node& n, std::string_view esperado) {
  return fmt::format("invalid type: {}, expected {}", hallado(n), esperado);
}

std::expected<std::uint16_t, std::string> leer_u16(const toml::node& n) {
  const auto* i = n.as_integer();
  if (!i) return std::unexpected(tipo_invalido(n, "u16"));
  const std::int64_t v = i->get();
  if (v < 0 || v > 65535) return std::unexpected(fmt::format("invalid value: integer `{}`, expected u16", v));
  return static_cast<std::uint16_t>(v);
}

std::expected<bool, std::string> leer_booleano(const toml::node& n) {
  if (const auto* b = n.as_boolean()) return b->get();
  return std::unexpected(tipo_invalido(n, "a boolean"));
}

std::expected<std::string, std::string> leer_texto(const toml::node& n) {
  if (const auto* s = n.as_string()) return s->get();
  return std::unexpected(tipo_invalido(n, "a string"));
}

// Reads one declared field; a failure ends the record.
template <class T, class Lector>
bool leer_campo(const toml::node& n, std::optional<T>& destino, Lector lector, std::string& error) {
  auto r = lector(n);
  if (!r) {
    error = std::move(r.error());
    return false;
  }
  destino = std::move(*r);
  return true;
}

std::string falta(std::string_view campo) { return fmt::format("missing field `{}`", campo); }

// The table's pairs come in ascending byte order of their keys; undeclared keys, the tag
// among them, are skipped unread. Missing fields are then named in declared order.
std::expected<ConfigServidor, std::string> leer_server(const toml::table& t) {
  std::optional<std::uint16_t> port;
  std::optional<bool> oficina;
  std::optional<std::string> protected_password, pending_admin;
  std::string error;
  for (auto&& [clave, valor] : t) {
    const std::string_view k = clave.str();
    const bool ok = k == "port"                 ? leer_campo(valor, port, leer_u16, error)
                    : k == "oficina"            ? leer_campo(valor, oficina, leer_booleano, error)
                    : k == "protected_password" ? leer_campo(valor, protected_password, leer_texto, error)
                    : k == "pending_admin"      ? leer_campo(valor, pending_admin, leer_texto, error)
                                                : true;
    if (!ok) return std::unexpected(error);
  }
  if (!port) return std::unexpected(falta("port"));
  if (!protected_password) return std::unexpected(falta("protected_password"));
  return ConfigServidor{*port, oficina, std::move(*protected_password), std::move(pending_admin)};
}

std::expected<ConfigCliente, std::string> leer_client(const toml::table& t) {
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  std::string error;
  for (auto&& [clave, valor] : t) {
    const std::string_view k = clave.str();
    const bool ok = k == "host"   ? leer_campo(valor, host, leer_texto, error)
                    : k == "port" ? leer_campo(valor, port, leer_u16, error)
                                  : true;
    if (!ok) return std::unexpected(error);
  }
  if (!host) return std::unexpected(falta("host"));
  if (!port) return std::unexpected(falta("port"));
  return ConfigCliente{std::move(*host), *port};
}

std::expected<AppConfig, std::string> convertir(const toml::table& t) {
  const toml::node* modo = t.get("mode");
  if (!modo) return std::unexpected(falta("mode"));
  const auto* nombre = modo->as_string();
  if (!nombre) return std::unexpected(tipo_invalido(*modo, "variant identifier"));
  if (nombre->get() == "server") {
    auto s = leer_server(t);
    if (!s) return std::unexpected(s.error());
    return AppConfig{std::move(*s)};
  }
  if (nombre->get() == "client") {
    auto c = leer_client(t);
    if (!c) return std::unexpected(c.error());
    return AppConfig{std::move(*c)};
  }
  return std::unexpected(fmt::format("unknown variant `{}`, expected `server` or `client`", nombre->get()));
}

// A TOML basic string. TOML allows no raw control characters in one.
std::string cadena_toml(std::string_view s) {
  std::string r = "\"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\b': r += "\\b"; break;
      case '\t': r += "\\t"; break;
      case '\n': r += "\\n"; break;
      case '\f': r += "\\f"; break;
      case '\r': r += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f)
          r += fmt::format("\\u{:04X}", c);
        else
          r.push_back(ch);
    }
  }
  return r + "\"";
}

std::expected<void, std::string> exigir_utf8(std::string_view clave, std::string_view valor) {
  if (comun::es_utf8(valor)) return {};
  return std::unexpected(fmt::format("El valor de `{}` no es texto UTF-8 válido.", clave));
}

std::string nombre_temporal() {
  static constexpr char alfabeto[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s = ".tmp";
  for (int i = 0; i < 6; ++i) s.push_back(alfabeto[randombytes_uniform(sizeof alfabeto - 1)]);
  return s;
}

std::expected<void, std::string> escribir_todo(int fd, std::string_view datos, const fs::path& ruta) {
  while (!datos.empty()) {
    const ssize_t w = ::write(fd, datos.data(), datos.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(plataforma::texto_sistema(errno, ruta));
    }
    datos.remove_prefix(static_cast<std::size_t>(w));
  }
  return {};
}

// Steps 3 and 4 of the write and the close; the caller removes the file on failure.
std::expected<void, std::string> llenar(plataforma::Descriptor fd, std::string_view texto, const fs::path& ruta) {
  if (auto r = escribir_todo(fd.get(), texto, ruta); !r) return r;
  if (::fsync(fd.get()) != 0) return std::unexpected(plataforma::texto_sistema(errno, ruta));
  if (::close(fd.soltar()) != 0) return std::unexpected(plataforma::texto_sistema(errno, ruta));
  return {};
}

std::expected<std::string, std::string> leer_archivo(const fs::path& ruta, bool& existe) {
  plataforma::Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
  existe = fd || errno != ENOENT;
  if (!fd) return std::unexpected(plataforma::texto_sistema(errno, ruta));
  std::string texto;
  char buffer[8192];
  for (;;) {
    const ssize_t r = ::read(fd.get(), buffer, sizeof buffer);
    if (r < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(plataforma::texto_sistema(errno, ruta));
    }
    if (r == 0) return texto;
    texto.append(buffer, static_cast<std::size_t>(r));
  }
}

}  // namespace

std::expected<LecturaConfiguracion, std::string> leer_configuracion(std::string_view texto, const Protector& proteger) {
  toml::table tabla;
  try {
    tabla = toml::parse(texto);
  } catch (const toml::parse_error& e) {
    std::ostringstream o;
    o << e;
    return std::unexpected(o.str());
  }
  const toml::node* anterior = tabla.get("db_password");
  if (!anterior) {
    auto config = convertir(tabla);
    if (!config) return std::unexpected(config.error());
    return LecturaConfiguracion{std::move(*config), false};
  }

  std::optional<std::string> clave;
  if (const auto* s = anterior->as_string()) clave = s->get();
  tabla.erase("db_password");
  const toml::node* modo = tabla.get("mode");
  if (modo && modo->is_string() && modo->as_string()->get() == "server") {
    if (!clave) return std::unexpected(std::string(clave_anterior_invalida));
    auto protegida = proteger(*clave);
    sodium_memzero(clave->data(), clave->size());
    if (!protegida) return std::unexpected(protegida.error());
    tabla.insert_or_assign("protected_password", *protegida);
  }
  auto config = convertir(tabla);
  if (!config) return std::unexpected(config.error());
  return LecturaConfiguracion{std::move(*config), true};
}

std::expected<std::string, std::string> escribir_configuracion(const AppConfig& config) {
  std::string t;
  if (const auto* s = std::get_if<ConfigServidor>(&config)) {
    if (auto r = exigir_utf8("protected_password", s->protected_password); !r) return std::unexpected(r.error());
    if (s->pending_admin)
      if (auto r = exigir_utf8("pending_admin", *s->pending_admin); !r) return std::unexpected(r.error());
    t += "mode = \"server\"\n";
    t += fmt::format("port = {}\n", s->port);
    if (s->oficina) t += fmt::format("oficina = {}\n", *s->oficina);
    t += fmt::format("protected_password = {}\n", cadena_toml(s->protected_password));
    if (s->pending_admin) t += fmt::format("pending_admin = {}\n", cadena_toml(*s->pending_admin));
  } else {
    const auto& c = std::get<ConfigCliente>(config);
    if (auto r = exigir_utf8("host", c.host); !r) return std::unexpected(r.error());
    t += "mode = \"client\"\n";
    t += fmt::format("host = {}\n", cadena_toml(c.host));
    t += fmt::format("port = {}\n", c.port);
  }
  return t;
}

std::expected<std::optional<AppConfig>, std::string> cargar_configuracion(const fs::path& carpeta) {
  bool existe = false;
  auto texto = leer_archivo(carpeta / nombre_archivo, existe);
  if (!texto) {
    if (!existe) return std::optional<AppConfig>{};
    return std::unexpected(texto.error());
  }
  auto lectura = leer_configuracion(*texto, [](std::string_view clave) { return proteger_secreto(clave); });
  sodium_memzero(texto->data(), texto->size());
  if (!lectura) return std::unexpected(lectura.error());
  // The plain password never stays on disk once read.
  if (lectura->reescribir)
    if (auto r = guardar_configuracion(carpeta, lectura->config); !r) return std::unexpected(r.error());
  return std::optional<AppConfig>(std::move(lectura->config));
}

std::expected<void, std::string> guardar_configuracion(const fs::path& carpeta, const AppConfig& config) {
  auto texto = escribir_configuracion(config);
  if (!texto) return std::unexpected(texto.error());
  if (sodium_init() < 0) return std::unexpected(std::string("No se pudo iniciar libsodium."));
  if (auto r = plataforma::crear_carpeta(carpeta); !r) return r;

  fs::path temporal;
  plataforma::Descriptor fd;
  // A name already taken is never reused, not even our own leftover.
  for (int intento = 0; intento < 100 && !fd; ++intento) {
    temporal = carpeta / nombre_temporal();
    fd = plataforma::Descriptor(::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd && errno != EEXIST) return std::unexpected(plataforma::texto_sistema(errno, temporal));
  }
  if (!fd) return std::unexpected(plataforma::texto_sistema(EEXIST, temporal));

  const fs::path destino = carpeta / nombre_archivo;
  auto r = llenar(std::move(fd), *texto, temporal);
  if (r && ::rename(temporal.c_str(), destino.c_str()) != 0) r = std::unexpected(plataforma::texto_sistema(errno, destino));
  if (!r) {
    ::unlink(temporal.c_str());
    return r;
  }
  // The rename itself is durable only once the folder is.
  plataforma::Descriptor dir(::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir || ::fsync(dir.get()) != 0) return std::unexpected(plataforma::texto_sistema(errno, carpeta));
  return {};
}

}  // namespace zulk::app
