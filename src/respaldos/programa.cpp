// The schedule's file, its changes, the due jobs and the pruning of old automatic copies.
#include "respaldos/programa.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/secretos.hpp"
#include "comun/hora.hpp"
#include "comun/temporal.hpp"
#include "comun/utf8.hpp"
#include "respaldos/archivo.hpp"
#include "respaldos/carpetas.hpp"
#include "respaldos/contenido.hpp"

namespace zulk::respaldos {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view ilegible = "No se pudo leer la programación de respaldos.";
constexpr std::string_view retencion_invalida = "Retención inválida.";
constexpr std::uintmax_t tamano_maximo = 4 * 1024 * 1024;

bool hora_valida(std::string_view hora) {
  // Exactly "HH:MM": what "%H:%M" reads and writes back the same.
  if (hora.size() != 5 || hora[2] != ':') return false;
  for (const std::size_t i : {0u, 1u, 3u, 4u})
    if (hora[i] < '0' || hora[i] > '9') return false;
  return (hora[0] - '0') * 10 + (hora[1] - '0') < 24 && (hora[3] - '0') * 10 + (hora[4] - '0') < 60;
}

bool misma_carpeta(const std::optional<std::string>& antes, const fs::path& ahora) {
  if (!antes) return false;
  std::error_code ec;
  if (fs::equivalent(*antes, ahora, ec)) return true;
  return fs::path(*antes).lexically_normal() == ahora.lexically_normal();
}

std::vector<std::string>* lista_de(comandos::Alcance& alcance) {
  auto* e = std::get_if<comandos::Alcance::Empresas>(&alcance.valor);
  return e ? &e->rucs : nullptr;
}
const std::vector<std::string>* lista_de(const comandos::Alcance& alcance) {
  const auto* e = std::get_if<comandos::Alcance::Empresas>(&alcance.valor);
  return e ? &e->rucs : nullptr;
}

// The local calendar day of a moment, counted in days.
long dia_local(std::chrono::system_clock::time_point t) {
  const std::time_t s = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&s, &tm);
  std::tm medianoche{};
  medianoche.tm_year = tm.tm_year, medianoche.tm_mon = tm.tm_mon, medianoche.tm_mday = tm.tm_mday;
  return static_cast<long>(timegm(&medianoche) / 86'400);
}

bool vence(const std::optional<std::string>& hora, const Serie* serie, std::chrono::system_clock::time_point ahora) {
  const long hoy = dia_local(ahora);
  const auto ultimo = serie && serie->ultimo ? comun::leer_rfc3339(*serie->ultimo) : std::nullopt;
  if (ultimo && dia_local(*ultimo) >= hoy) return false;
  if (comun::hora_local("%H:%M", ahora) < *hora) return ultimo && hoy - dia_local(*ultimo) >= 2;
  return true;
}

bool nombre_de_serie(std::string_view nombre, const std::optional<std::string>& ruc) {
  if (ruc) {
    if (!nombre.starts_with(fmt::format("zulk-auto-empresa-{}-", *ruc))) return false;
  } else if (nombre.size() < 10 || !nombre.starts_with("zulk-auto-") || nombre.starts_with("zulk-auto-empresa-")) {
    return false;
  }
  return nombre.ends_with(".zulk") && std::all_of(nombre.begin(), nombre.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
         });
}

}  // namespace

Intento<Programa> leer_programa(const fs::path& datos) {
  const fs::path ruta = datos / archivo_programa;
  std::error_code ec;
  const auto tamano = fs::file_size(ruta, ec);
  if (ec == std::errc::no_such_file_or_directory) return Programa{};
  if (ec) return falla_archivo(ec.message());
  if (tamano > tamano_maximo) return falla(std::string(ilegible));
  std::ifstream f(ruta, std::ios::binary);
  if (!f) return falla_archivo(std::strerror(errno));
  const std::string texto(std::istreambuf_iterator<char>(f), {});
  if (f.bad()) return falla_archivo(std::strerror(errno));
  auto programa = comandos::leer_texto<Programa>(texto);
  if (!programa) return falla(std::string(ilegible), programa.error());
  return std::move(*programa);
}

Intento<void> guardar_programa(const Programa& programa, const fs::path& datos) {
  // Two-space indentation, the keys in their written order.
  const std::string texto = nlohmann::ordered_json::parse(comandos::escribir_texto(programa)).dump(2) + "\n";
  if (auto r = comun::reemplazar_archivo(datos, std::string(archivo_programa), texto); !r) return falla_archivo(r.error());
  return {};
}

Intento<void> validar_alcance(const comandos::Alcance& alcance) {
  const auto* lista = lista_de(alcance);
  if (!lista) return {};
  if (lista->empty()) return falla("Selecciona al menos una empresa.");
  std::set<std::string> vistos;
  for (const auto& ruc : *lista) {
    if (!ruc_valido(ruc)) return falla(std::string(ruc_invalido));
    if (!vistos.insert(ruc).second) return falla("Hay empresas repetidas en la selección.");
  }
  return {};
}

Intento<std::string> preparar_horario(const fs::path& datos, const fs::path& carpeta, std::string_view hora,
                                      std::uint64_t conservar, std::string_view clave) {
  if (!hora_valida(hora)) return falla("Revisa la hora elegida.");
  if (conservar < 1 || conservar > 365) return falla("Conserva entre 1 y 365 respaldos automáticos.");
  if (auto r = comprobar_clave_respaldo(clave); !r) return std::unexpected(r.error());
  if (auto r = comprobar_carpeta_respaldos(datos, carpeta); !r) return std::unexpected(r.error());
  auto protegida = app::proteger_secreto(clave);
  if (!protegida) return falla("Windows no pudo proteger la contraseña.", protegida.error());
  return std::move(*protegida);
}

Intento<void> programar_general(Programa& p, const fs::path& datos, const fs::path& carpeta,
                                const std::optional<std::string>& hora, std::uint64_t conservar, std::string_view clave,
                                const comandos::Alcance& alcance) {
  std::optional<std::string> protegida;
  if (hora) {
    if (auto r = validar_alcance(alcance); !r) return r;
    if (const auto* lista = lista_de(alcance))
      for (const auto& ruc : *lista)
        if (p.individuales.contains(ruc)) return falla("Una empresa ya tiene un horario propio. Revisa la selección.");
    auto r = preparar_horario(datos, carpeta, *hora, conservar, clave);
    if (!r) return std::unexpected(r.error());
    protegida = std::move(*r);
  }
  if (!misma_carpeta(p.carpeta, carpeta)) {
    p.propias.clear();
    p.ultimo.reset();
    p.por_empresa.clear();
  }
  p.protegida = std::move(protegida);
  p.alcance = alcance;
  p.carpeta = carpeta.string();
  p.conservar = conservar;
  p.hora = hora;
  p.reintentos.clear();
  recalcular_aviso(p);
  return guardar_programa(p, datos);
}

Intento<void> programar_empresa(Programa& p, const fs::path& datos, const std::string& ruc, const fs::path& carpeta,
                                const std::optional<std::string>& hora, std::uint64_t conservar, std::string_view clave) {
  if (!ruc_valido(ruc)) return falla(std::string(ruc_invalido));
  if (!hora) {
    if (p.individuales.erase(ruc) == 0) return falla("Esta empresa no tiene un horario propio.");
    p.por_empresa.erase(ruc);
  } else {
    auto protegida = preparar_horario(datos, carpeta, *hora, conservar, clave);
    if (!protegida) return std::unexpected(protegida.error());
    const auto propia = p.individuales.find(ruc);
    const std::optional<std::string> actual = propia != p.individuales.end() ? std::optional(propia->second.carpeta) : p.carpeta;
    if (!misma_carpeta(actual, carpeta)) p.por_empresa.erase(ruc);
    if (auto* lista = lista_de(p.alcance)) {
      std::erase(*lista, ruc);
      if (lista->empty()) {
        p.hora.reset();
        p.protegida.reset();
        p.alcance = {comandos::Alcance::Servidor{}};
      }
    }
    p.individuales[ruc] = Individual{carpeta.string(), *hora, conservar, std::move(*protegida)};
  }
  p.reintentos.erase(ruc);
  recalcular_aviso(p);
  return guardar_programa(p, datos);
}

Intento<std::vector<std::optional<std::string>>> tareas_pendientes(const Programa& p,
                                                                   std::chrono::system_clock::time_point ahora) {
  std::vector<std::optional<std::string>> tareas;
  const auto serie = [&](const std::string& ruc) -> const Serie* {
    const auto s = p.por_empresa.find(ruc);
    return s == p.por_empresa.end() ? nullptr : &s->second;
  };
  if (p.hora) {
    if (auto r = validar_alcance(p.alcance); !r) return std::unexpected(r.error());
    if (p.conservar < 1 || p.conservar > 365) return falla(std::string(retencion_invalida));
    if (const auto* lista = lista_de(p.alcance)) {
      for (const auto& ruc : *lista)
        if (!p.individuales.contains(ruc) && vence(p.hora, serie(ruc), ahora)) tareas.emplace_back(ruc);
    } else {
      const Serie general{p.propias, p.ultimo};
      if (vence(p.hora, &general, ahora)) tareas.emplace_back(std::nullopt);
    }
  }
  for (const auto& [ruc, propia] : p.individuales) {
    if (!ruc_valido(ruc)) return falla(std::string(ruc_invalido));
    if (vence(propia.hora, serie(ruc), ahora)) tareas.emplace_back(ruc);
  }
  return tareas;
}

void agregar_copia(Programa& p, const std::optional<std::string>& ruc, std::string nombre, std::string ultimo) {
  // The general server series lives flat in the schedule.
  if (!ruc) {
    p.propias.push_back(std::move(nombre));
    p.ultimo = std::move(ultimo);
    return;
  }
  Serie& serie = p.por_empresa[*ruc];
  serie.propias.push_back(std::move(nombre));
  serie.ultimo = std::move(ultimo);
}

std::string clave_de_serie(const std::optional<std::string>& ruc) { return ruc ? *ruc : std::string("servidor"); }

Intento<DestinoCopia> destino_de_copia(const Programa& p, const fs::path& datos, const std::optional<std::string>& ruc) {
  std::optional<std::string> carpeta = p.carpeta, protegida = p.protegida;
  if (ruc)
    if (const auto propia = p.individuales.find(*ruc); propia != p.individuales.end())
      carpeta = propia->second.carpeta, protegida = propia->second.protegida;
  if (!carpeta) return falla("Falta la carpeta de destino.");
  if (!protegida) return falla("Falta la contraseña.");
  if (auto r = comprobar_carpeta_respaldos(datos, *carpeta); !r) return std::unexpected(r.error());
  auto clave = app::recuperar_secreto(*protegida);
  if (!clave || !comun::es_utf8(*clave))
    return falla("Vuelve a programar las copias desde la cuenta de Windows del servidor.", clave ? "UTF-8" : clave.error());
  return DestinoCopia{*carpeta, comun::TextoSecreto(std::move(*clave))};
}

Intento<void> retirar_copias_antiguas(Programa& p, const fs::path& carpeta, const std::optional<std::string>& ruc) {
  std::uint64_t limite = p.conservar;
  if (ruc)
    if (const auto propia = p.individuales.find(*ruc); propia != p.individuales.end()) limite = propia->second.conservar;
  if (limite < 1 || limite > 365) return falla(std::string(retencion_invalida));
  std::vector<std::string>& propias = ruc ? p.por_empresa[*ruc].propias : p.propias;
  while (propias.size() > limite) {
    const std::string nombre = propias.front();
    if (!nombre_de_serie(nombre, ruc)) return falla("Nombre de copia automática inválido.");
    const fs::path ruta = carpeta / nombre;
    struct stat st {};
    if (::lstat(ruta.c_str(), &st) != 0) {
      if (errno != ENOENT) return falla_archivo(std::strerror(errno));
    } else if (!S_ISREG(st.st_mode)) {
      return falla("La copia anterior no es un archivo normal.");
    } else if (::unlink(ruta.c_str()) != 0) {
      return falla("Se guardó el respaldo, pero no se pudo retirar la copia automática más antigua.", std::strerror(errno));
    }
    propias.erase(propias.begin());
  }
  return {};
}

void recalcular_aviso(Programa& p) {
  std::string aviso;
  for (const auto& [clave, reintento] : p.reintentos) aviso += (aviso.empty() ? "" : "\n") + std::get<1>(reintento);
  p.aviso = aviso.empty() ? std::nullopt : std::optional(aviso);
}

std::map<std::string, std::optional<std::string>> ultimas_por_empresa(const Programa& p) {
  std::map<std::string, std::optional<std::string>> r;
  const auto ultimo = [&](const std::string& ruc) {
    const auto s = p.por_empresa.find(ruc);
    return s == p.por_empresa.end() ? std::nullopt : s->second.ultimo;
  };
  if (const auto* lista = lista_de(p.alcance))
    for (const auto& ruc : *lista) r[ruc] = ultimo(ruc);
  for (const auto& [ruc, propia] : p.individuales) r[ruc] = ultimo(ruc);
  return r;
}

}  // namespace zulk::respaldos
