// The backups panel, the schedule command and the opening of a backup folder.
#include "respaldos/panel.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include <fmt/format.h>

#include "comandos/argumentos.hpp"
#include "comun/hora.hpp"
#include "comun/secreto.hpp"
#include "db/arreglos.hpp"
#include "db/pool.hpp"
#include "plataforma/dialogos.hpp"
#include "respaldos/guardia.hpp"
#include "respaldos/historial.hpp"
#include "respaldos/operacion.hpp"
#include "respaldos/programa.hpp"

namespace zulk::respaldos {

namespace {

namespace fs = std::filesystem;

struct VistaIndividual {
  std::string carpeta;
  std::string hora;
  std::uint64_t conservar = 0;
};
constexpr auto declaracion(comandos::Tipo<VistaIndividual>) {
  using comandos::requerido;
  return comandos::registro("VistaIndividual", requerido("carpeta", &VistaIndividual::carpeta),
                            requerido("hora", &VistaIndividual::hora),
                            requerido("conservar", &VistaIndividual::conservar));
}

struct EmpresaPanel {
  std::string ruc;
  std::string razon_social;
};
constexpr auto declaracion(comandos::Tipo<EmpresaPanel>) {
  return comandos::registro("EmpresaPanel", comandos::requerido("ruc", &EmpresaPanel::ruc),
                            comandos::requerido("razon_social", &EmpresaPanel::razon_social));
}

struct PanelRespaldos {
  std::map<std::string, VistaIndividual> individuales;
  std::vector<EmpresaPanel> empresas;
  comandos::Alcance alcance;
  std::map<std::string, std::optional<std::string>> ultimas;
  std::string local;
  std::optional<std::string> carpeta;
  std::optional<std::string> hora;
  std::uint64_t conservar = 0;
  std::optional<std::string> ultimo;
  std::optional<std::string> aviso;
  std::vector<ArchivoRespaldo> archivos;
  std::vector<Evento> actividad;
};
constexpr auto declaracion(comandos::Tipo<PanelRespaldos>) {
  using comandos::requerido;
  return comandos::registro(
      "PanelRespaldos", requerido("individuales", &PanelRespaldos::individuales),
      requerido("empresas", &PanelRespaldos::empresas), requerido("alcance", &PanelRespaldos::alcance),
      requerido("ultimas", &PanelRespaldos::ultimas), requerido("local", &PanelRespaldos::local),
      requerido("carpeta", &PanelRespaldos::carpeta), requerido("hora", &PanelRespaldos::hora),
      requerido("conservar", &PanelRespaldos::conservar), requerido("ultimo", &PanelRespaldos::ultimo),
      requerido("aviso", &PanelRespaldos::aviso), requerido("archivos", &PanelRespaldos::archivos),
      requerido("actividad", &PanelRespaldos::actividad));
}

// The scheduled folders, each once: the general one, then the companies' own.
std::vector<std::string> carpetas_programadas(const Programa& p) {
  std::vector<std::string> r;
  if (p.carpeta) r.push_back(*p.carpeta);
  for (const auto& [ruc, propia] : p.individuales)
    if (std::find(r.begin(), r.end(), propia.carpeta) == r.end()) r.push_back(propia.carpeta);
  return r;
}

// Every listed company must still exist; the query runs on the superuser pool.
Intento<void> comprobar_empresas_existen(db::Pool& pool, const comandos::Alcance& alcance) {
  if (auto r = validar_alcance(alcance); !r) return r;
  const auto* lista = std::get_if<comandos::Alcance::Empresas>(&alcance.valor);
  if (!lista) return {};
  auto c = pool.tomar();
  if (!c) return falla_bd(c.error());
  auto r = (*c)->ejecutar("SELECT count(*) FROM public.empresas WHERE ruc = ANY($1::text[])",
                          db::Param::arreglo_texto(db::arreglo_texto(lista->rucs)));
  if (!r) return falla_bd(r.error());
  if (r->entero(0, 0) != static_cast<std::int64_t>(lista->rucs.size()))
    return falla("Alguna empresa seleccionada ya no existe. Actualiza la lista y revisa los RUC.");
  return {};
}

}  // namespace

Intento<std::vector<ArchivoRespaldo>> listar_respaldos_carpeta(const fs::path& carpeta) {
  const auto fallo = [](const std::error_code& ec) {
    return falla("No se pudo consultar la carpeta de respaldos.", ec.message());
  };
  std::error_code ec;
  fs::directory_iterator it(carpeta, ec);
  if (ec) return fallo(ec);
  std::vector<ArchivoRespaldo> r;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fallo(ec);
    const fs::path ruta = it->path();
    if (ruta.extension() != ".zulk") continue;
    const auto estado = it->status(ec);
    if (ec) return fallo(ec);
    if (fs::is_directory(estado)) continue;
    struct stat st {};
    if (::stat(ruta.c_str(), &st) != 0) return fallo(std::error_code(errno, std::generic_category()));
    const auto hora = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                                        std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    r.push_back({ruta.filename().string(), ruta.string(), static_cast<std::uint64_t>(st.st_size), comun::hora_rfc3339(hora)});
  }
  return r;
}

comandos::Resultado panel_respaldos(comandos::Contexto& ctx) {
  auto admin = exigir_admin_servidor(*ctx.estado);
  if (!admin) return comandos::fallo(admin.error());
  PanelRespaldos panel;
  {
    auto c = admin->pool_servidor->tomar();
    auto r = c ? (*c)->ejecutar("SELECT ruc,razon_social FROM public.empresas ORDER BY razon_social,ruc")
               : std::expected<db::Resultado, db::ErrorBd>(std::unexpected(c.error()));
    if (!r) return comandos::fallo("No se pudieron consultar las empresas.");
    for (int i = 0; i < r->filas(); ++i) panel.empresas.push_back({std::string(r->texto(i, 0)), std::string(r->texto(i, 1))});
  }
  auto datos = carpeta_respaldos(ctx.app);
  if (!datos) return comandos::fallo(datos.error());
  const fs::path local = *datos / "Respaldos";
  panel.local = local.string();
  auto locales = listar_respaldos_carpeta(local);
  if (!locales) return comandos::fallo(mensaje_de_respaldo(locales.error()));
  panel.archivos = std::move(*locales);

  std::optional<std::string> advertencia;
  auto leido = leer_programa(*datos);
  if (!leido) advertencia = "No se pudo leer la programación de respaldos.";
  const Programa programa = leido ? std::move(*leido) : Programa{};
  for (const auto& carpeta : carpetas_programadas(programa)) {
    if (fs::path(carpeta) == local) continue;
    auto archivos = listar_respaldos_carpeta(carpeta);
    if (!archivos) {
      advertencia = "Carpeta no disponible · " + carpeta;
      continue;
    }
    panel.archivos.insert(panel.archivos.end(), archivos->begin(), archivos->end());
  }
  // Newest first.
  std::sort(panel.archivos.begin(), panel.archivos.end(), [](const ArchivoRespaldo& a, const ArchivoRespaldo& b) {
    return std::tie(b.fecha, b.ruta) < std::tie(a.fecha, a.ruta);
  });
  auto historial = leer_historial_respaldos(*datos);
  if (historial)
    panel.actividad = std::move(*historial);
  else
    advertencia = "No se pudo consultar el historial local de respaldos.";

  for (const auto& [ruc, propia] : programa.individuales)
    panel.individuales[ruc] = {propia.carpeta, propia.hora, propia.conservar};
  panel.alcance = programa.alcance;
  panel.ultimas = ultimas_por_empresa(programa);
  panel.carpeta = programa.carpeta;
  panel.hora = programa.hora;
  panel.conservar = programa.conservar;
  panel.ultimo = programa.ultimo;
  if (advertencia && programa.aviso)
    panel.aviso = *advertencia + "\n" + *programa.aviso;
  else
    panel.aviso = advertencia ? advertencia : programa.aviso;
  return comandos::resultado_de(panel);
}

comandos::Resultado programar_respaldos(comandos::Contexto& ctx) {
  ZULK_ARGUMENTO(carpeta, ctx.llamada, "carpeta", fs::path);
  ZULK_ARGUMENTO(hora, ctx.llamada, "hora", std::optional<std::string>);
  ZULK_ARGUMENTO(conservar, ctx.llamada, "conservar", std::uint64_t);
  ZULK_ARGUMENTO(clave_dada, ctx.llamada, "clave", std::string);
  ZULK_ARGUMENTO(alcance, ctx.llamada, "alcance", comandos::Alcance);
  ZULK_ARGUMENTO(individual, ctx.llamada, "individual", std::optional<std::string>);
  const comun::TextoSecreto clave(std::move(clave_dada));
  auto operacion = iniciar_operacion(*ctx.estado);
  if (!operacion) return comandos::fallo(operacion.error());
  const AdminServidor& admin = operacion->admin;
  auto datos = carpeta_respaldos(ctx.app);
  if (!datos) return comandos::fallo(datos.error());

  std::string accion;
  if (individual) {
    accion = fmt::format("{} · {}", hora ? "Programar copia" : "Desactivar copia", *individual);
    if (hora)
      if (auto r = comprobar_empresas_existen(*admin.pool_servidor, {comandos::Alcance::Empresas{{*individual}}}); !r)
        return comandos::fallo(mensaje_de_respaldo(r.error()));
  } else if (!hora) {
    accion = "Desactivar copias";
  } else {
    if (auto r = comprobar_empresas_existen(*admin.pool_servidor, alcance); !r)
      return comandos::fallo(mensaje_de_respaldo(r.error()));
    const auto* lista = std::get_if<comandos::Alcance::Empresas>(&alcance.valor);
    accion = lista ? fmt::format("Programar copias por empresa · {} RUC", lista->rucs.size())
                   : std::string("Programar copia general");
  }
  auto programa = leer_programa(*datos);
  if (!programa) return comandos::fallo(mensaje_de_respaldo(programa.error()));
  auto hecho = individual ? programar_empresa(*programa, *datos, *individual, carpeta, hora, conservar, clave.ver())
                          : programar_general(*programa, *datos, carpeta, hora, conservar, clave.ver(), alcance);
  anotar_respaldo(*datos, accion, admin.nombre_completo, std::nullopt, hecho.has_value());
  if (!hecho) return comandos::fallo(mensaje_de_respaldo(hecho.error()));
  return comandos::TextoJson::nulo();
}

comandos::Resultado abrir_respaldos(comandos::Contexto& ctx) {
  ZULK_ARGUMENTO(ruta, ctx.llamada, "ruta", fs::path);
  auto admin = exigir_admin_servidor(*ctx.estado);
  if (!admin) return comandos::fallo(admin.error());
  auto datos = carpeta_respaldos(ctx.app);
  if (!datos) return comandos::fallo(datos.error());
  // Only the local folder and the scheduled ones: the page names no other path to open.
  if (ruta != *datos / "Respaldos") {
    auto programa = leer_programa(*datos);
    if (!programa) return comandos::fallo(mensaje_de_respaldo(programa.error()));
    const auto carpetas = carpetas_programadas(*programa);
    if (std::find(carpetas.begin(), carpetas.end(), ruta.string()) == carpetas.end())
      return comandos::fallo("Elige una carpeta programada.");
  }
  std::error_code ec;
  if (!fs::is_directory(ruta, ec)) return comandos::fallo("La carpeta no está disponible.");
  if (!plataforma::dialogos()->abrir_carpeta(ruta)) return comandos::fallo("No se pudo abrir la carpeta.");
  return comandos::TextoJson::nulo();
}

}  // namespace zulk::respaldos
