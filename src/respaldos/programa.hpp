// The schedule of automatic backups, `respaldos.json` in the application data folder: the
// general schedule (the whole server or a list of companies), the companies' own
// schedules, the series of copies each keeps, and the retries and notice of the task.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "comandos/lector.hpp"
#include "comandos/registros.hpp"
#include "comun/secreto.hpp"
#include "respaldos/error.hpp"

namespace zulk::respaldos {

inline constexpr std::string_view archivo_programa = "respaldos.json";

// The automatic copies of one series, oldest first, and the moment of the last.
struct Serie {
  std::vector<std::string> propias;
  std::optional<std::string> ultimo;
};
constexpr auto declaracion(comandos::Tipo<Serie>) {
  return comandos::registro("Serie", comandos::requerido("propias", &Serie::propias),
                            comandos::opcional("ultimo", &Serie::ultimo));
}

struct Individual {
  std::string carpeta;
  std::string hora;
  std::uint64_t conservar = 0;
  std::string protegida;
};
constexpr auto declaracion(comandos::Tipo<Individual>) {
  using comandos::requerido;
  return comandos::registro("Individual", requerido("carpeta", &Individual::carpeta), requerido("hora", &Individual::hora),
                            requerido("conservar", &Individual::conservar),
                            requerido("protegida", &Individual::protegida));
}

struct Programa {
  std::optional<std::string> carpeta;
  std::optional<std::string> hora;  // "HH:MM"; none: the general schedule is off
  std::uint64_t conservar = 0;
  std::optional<std::string> protegida;
  std::vector<std::string> propias;  // the general server series, written flat
  std::optional<std::string> ultimo;
  comandos::Alcance alcance{comandos::Alcance::Servidor{}};
  std::map<std::string, Serie> por_empresa;
  std::optional<std::string> aviso;
  std::map<std::string, Individual> individuales;
  // Series key ("servidor" or a RUC) → [Unix time before which it is not retried, message].
  std::map<std::string, std::tuple<std::int64_t, std::string>> reintentos;
};
constexpr auto declaracion(comandos::Tipo<Programa>) {
  using comandos::requerido;
  return comandos::registro(
      "Programa", requerido("carpeta", &Programa::carpeta), requerido("hora", &Programa::hora),
      requerido("conservar", &Programa::conservar), requerido("protegida", &Programa::protegida),
      requerido("propias", &Programa::propias), requerido("ultimo", &Programa::ultimo),
      requerido("alcance", &Programa::alcance), requerido("por_empresa", &Programa::por_empresa),
      requerido("aviso", &Programa::aviso), requerido("individuales", &Programa::individuales),
      requerido("reintentos", &Programa::reintentos));
}

// A missing file is the default schedule (nothing scheduled).
Intento<Programa> leer_programa(const std::filesystem::path& datos);
// Replaces the file as a whole by one rename.
Intento<void> guardar_programa(const Programa& programa, const std::filesystem::path& datos);

// "Selecciona al menos una empresa.", "Revisa el RUC de 11 dígitos.", "Hay empresas
// repetidas en la selección.".
Intento<void> validar_alcance(const comandos::Alcance& alcance);
// The hour, retention, password and folder checks; the password in protected form.
Intento<std::string> preparar_horario(const std::filesystem::path& datos, const std::filesystem::path& carpeta,
                                      std::string_view hora, std::uint64_t conservar, std::string_view clave);
Intento<void> programar_general(Programa& programa, const std::filesystem::path& datos,
                                const std::filesystem::path& carpeta, const std::optional<std::string>& hora,
                                std::uint64_t conservar, std::string_view clave, const comandos::Alcance& alcance);
Intento<void> programar_empresa(Programa& programa, const std::filesystem::path& datos, const std::string& ruc,
                                const std::filesystem::path& carpeta, const std::optional<std::string>& hora,
                                std::uint64_t conservar, std::string_view clave);

// The jobs due at `ahora`, in order: none is the general server copy, a RUC a company's.
Intento<std::vector<std::optional<std::string>>> tareas_pendientes(const Programa& programa,
                                                                   std::chrono::system_clock::time_point ahora);

// A new copy of a job's series (a company's series is made when missing), and its moment.
void agregar_copia(Programa& programa, const std::optional<std::string>& ruc, std::string nombre, std::string ultimo);
// "servidor" or the RUC.
std::string clave_de_serie(const std::optional<std::string>& ruc);

struct DestinoCopia {
  std::filesystem::path carpeta;
  comun::TextoSecreto clave;
};
Intento<DestinoCopia> destino_de_copia(const Programa& programa, const std::filesystem::path& datos,
                                       const std::optional<std::string>& ruc);

// Deletes the oldest automatic copies of the series beyond its retention; only names of
// the series' own pattern, never through a link.
Intento<void> retirar_copias_antiguas(Programa& programa, const std::filesystem::path& carpeta,
                                      const std::optional<std::string>& ruc);

// `aviso` from the retries' messages, joined by line feeds.
void recalcular_aviso(Programa& programa);

// The last copy of each listed company and each company with its own schedule.
std::map<std::string, std::optional<std::string>> ultimas_por_empresa(const Programa& programa);

}  // namespace zulk::respaldos
