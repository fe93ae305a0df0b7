// Comparing the server's published version and protocol with this program's rules.
#include "db/compatibilidad.hpp"

#include <charconv>

#include "db/semver.hpp"

namespace zulk::db {

namespace {

Conflicto conflicto(Accion accion, std::optional<std::string> servidor = std::nullopt) {
  return Conflicto{std::string(version_programa), std::move(servidor), accion};
}

std::expected<void, ErrorBd> incompatible(const Conflicto& c, const std::function<void(const Conflicto&)>& publicar) {
  if (publicar) publicar(c);
  return std::unexpected(ErrorBd::cliente(std::string(servidor_incompatible)));
}

}  // namespace

std::string nombre_aplicacion() {
  return "Zulk/" + std::to_string(protocolo_programa) + "/" + std::string(version_programa);
}

std::string_view nombre_accion(Accion accion) {
  switch (accion) {
    case Accion::actualizar_puesto: return "actualizar_puesto";
    case Accion::actualizar_servidor: return "actualizar_servidor";
    case Accion::revisar: break;
  }
  return "revisar";
}

nlohmann::ordered_json Conflicto::a_json() const {
  nlohmann::ordered_json j;
  j["equipo"] = equipo;
  j["servidor"] = servidor ? nlohmann::ordered_json(*servidor) : nlohmann::ordered_json(nullptr);
  j["accion"] = nombre_accion(accion);
  return j;
}

std::optional<Conflicto> comparar_servidor(std::string_view version, std::int32_t protocolo) {
  auto v = leer_semver(version);
  if (!v) return conflicto(Accion::revisar);
  if (version.size() > 32 || !v->previa.empty() || !v->build.empty() || protocolo <= 0)
    return conflicto(Accion::revisar);
  if (*v < *leer_semver(version_minima)) return conflicto(Accion::actualizar_servidor, std::string(version));
  if (protocolo == protocolo_programa) return std::nullopt;
  return conflicto(Accion::actualizar_puesto, std::string(version));
}

std::optional<Conflicto> conflicto_de_version(const ErrorBd& error) {
  if (error.sqlstate != sqlstate_version) return std::nullopt;
  std::string_view m = error.mensaje;
  if (m.size() <= 4 || !m.starts_with("Zulk/")) return conflicto(Accion::revisar);
  m.remove_prefix(5);
  auto barra = m.find('/');
  std::string_view protocolo_texto = m.substr(0, barra);
  std::string_view version = barra == std::string_view::npos ? std::string_view() : m.substr(barra + 1);
  std::string_view cifras = protocolo_texto;
  if (cifras.starts_with('+') || cifras.starts_with('-')) cifras.remove_prefix(1);
  bool solo_cifras = !cifras.empty();
  for (char c : cifras) solo_cifras = solo_cifras && c >= '0' && c <= '9';
  std::int32_t protocolo = 0;
  if (!solo_cifras) return conflicto(Accion::revisar);
  // from_chars reads "-5" but not "+5".
  std::string_view numero = protocolo_texto.starts_with('+') ? cifras : protocolo_texto;
  auto [fin, ec] = std::from_chars(numero.data(), numero.data() + numero.size(), protocolo);
  if (ec != std::errc() || fin != numero.data() + numero.size()) return conflicto(Accion::revisar);
  if (auto c = comparar_servidor(version, protocolo)) return c;
  // The server refused although the values fit: something else is wrong.
  return conflicto(Accion::revisar);
}

std::expected<void, ErrorBd> comprobar_compatibilidad(Conexion& conexion,
                                                      const std::function<void(const Conflicto&)>& publicar) {
  auto r = conexion.ejecutar("SELECT version_servidor, protocolo FROM public.version_zulk()");
  if (!r) {
    if (r.error().sqlstate == "42883") return incompatible(conflicto(Accion::actualizar_servidor), publicar);
    if (r.error().sqlstate == "42703") return incompatible(conflicto(Accion::revisar), publicar);
    return std::unexpected(std::move(r.error()));
  }
  if (r->filas() == 0 || r->columnas() < 2) return incompatible(conflicto(Accion::revisar), publicar);
  auto version = r->valor(0, 0);
  auto protocolo = r->entero(0, 1);
  if (!version || !protocolo || *protocolo < INT32_MIN || *protocolo > INT32_MAX)
    return incompatible(conflicto(Accion::revisar), publicar);
  if (auto c = comparar_servidor(*version, static_cast<std::int32_t>(*protocolo))) return incompatible(*c, publicar);
  return {};
}

Gancho gancho_compatibilidad(std::function<void(const Conflicto&)> publicar) {
  return [publicar = std::move(publicar)](Conexion& c) { return comprobar_compatibilidad(c, publicar); };
}

nlohmann::ordered_json error_de_conflicto(const std::variant<std::string, Conflicto>& fallo) {
  if (const auto* texto = std::get_if<std::string>(&fallo)) return *texto;
  return std::get<Conflicto>(fallo).a_json();
}

}  // namespace zulk::db
