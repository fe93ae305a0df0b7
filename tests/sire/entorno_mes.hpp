// A company's SIRE month for the month-work tests: the voucher tests' company with its months
// open and its chart, the server's relay worker with short periods, and builders of SUNAT's
// answers and of the files SIRE generates.
#pragma once

#include <map>
#include <string>

#include "comun/base64.hpp"
#include "documentos/entorno_documentos.hpp"
#include "sire/entorno_sire.hpp"
#include "sire/filas.hpp"

namespace zulk::pruebas {

inline const std::string raiz_libros = "/v1/contribuyente/migeigv/libros";
inline const std::string ruta_tickets =
    "GET " + raiz_libros + "/rvierce/gestionprocesosmasivos/web/masivo/consultaestadotickets";
inline const std::string ruta_archivos = "GET " + raiz_libros + "/rvierce/gestionprocesosmasivos/web/masivo/archivoreporte";

class PruebaMes : public PruebaDocumentos {
 protected:
  void SetUp() override {
    setenv("ZULK_HOME", hogar_.ruta.c_str(), 1);
    PruebaDocumentos::SetUp();
    if (HasFatalFailure()) return;
    sire::OpcionesRelevo o;
    o.tiempos = tiempos_cortos();
    exigir(sire::iniciar_relevo_sire(*servidor->estado, servidor->estado->pool_servidor.copiar(), std::move(o)));
  }
  void TearDown() override {
    if (auto t = servidor->estado->trabajador_sire.tomar(); *t) (*t)->detener();
    unsetenv("ZULK_HOME");
  }

  static Json periodo(int mes = 3) { return {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}}; }

  // The company's credentials stored through a fake that knows only the token.
  void con_credenciales() {
    SunatFalso inicial(token_ok());
    admin().ok("gestionar_sire", {{"empresa", ruc}, {"accion", "guardar"}, {"credenciales", credenciales()}});
  }

  // Rows of this company's files.
  static std::string compra_de(std::map<int, std::string> cambios = {}, const std::string& mes = "202403") {
    cambios.emplace(0, ruc);
    return compra(cambios, mes);
  }
  static std::string venta_de(std::map<int, std::string> cambios = {}, const std::string& mes = "202403") {
    cambios.emplace(0, ruc);
    return venta(cambios, mes);
  }

  // SUNAT's answers for a proposal ticket whose report is `zip`, for the export path `ruta`.
  static Json propuesta_sunat(const std::string& ruta, const std::string& zip, const std::string& mes = "202403") {
    Json fila = {{"perTributario", mes}, {"numTicket", "900"}, {"codProceso", "10"}, {"codEstadoProceso", "06"},
                 {"archivoReporte", {{{"nomArchivoReporte", "LE0.zip"}, {"codTipoArchivoReporte", "01"}}}}};
    Json e = {{"GET " + raiz_libros + ruta, {{{"cuerpo", {{"numTicket", "900"}}}}}},
              {ruta_tickets, {{{"cuerpo", {{"registros", {fila}}}}}}},
              {ruta_archivos, {{{"cuerpo64", comun::a_base64(zip)}}}}};
    e.update(token_ok());
    return e;
  }
  static std::string ruta_propuesta(Libro libro, const std::string& mes = "202403") {
    return libro == Libro::RCE ? "/rce/propuesta/web/propuesta/" + mes + "/exportacioncomprobantepropuesta"
                               : "/rvie/propuesta/web/propuesta/" + mes + "/exportapropuesta";
  }

  // The name SIRE gives a generated register: its movement indicator, the currency PEN.
  static std::string nombre_registro(Libro libro, bool movimiento, const std::string& extension = ".txt",
                                     const std::string& mes = "202403") {
    return "LE" + std::string(ruc) + mes + "00" + (libro == Libro::RCE ? "080400" : "140400") + "021" +
           (movimiento ? "1" : "0") + "12" + extension;
  }
  // A register upload as the page sends it.
  static Json parte(const std::string& nombre, const std::string& bytes) {
    return {{"nombre", nombre}, {"contenido", comun::a_base64(bytes)}};
  }

  Contestacion archivar(const Json& archivo, Libro libro = Libro::RCE, const std::string& anterior = "0",
                        const Json& constancia = nullptr) {
    return admin().llamar("archivar_sire", {{"periodo", periodo()}, {"libro", libro == Libro::RCE ? "RCE" : "RVIE"},
                                            {"anterior", anterior}, {"archivo", archivo}, {"constancia", constancia}});
  }
  // The id of the latest version of a register and class, "0" when none.
  std::string ultima(const std::string& libro = "RCE", const std::string& clase = "registro") {
    return uno("SELECT coalesce(max(id), 0)::text FROM public.sire_soportes WHERE ruc = $1 AND libro = $2 AND clase = $3",
               std::string(ruc), libro, clase);
  }

  Json control(Equipo& e, int mes = 3) { return e.ok("control_sire", {{"periodo", periodo(mes)}}); }
  Json control(int mes = 3) { return control(admin(), mes); }
  Contestacion cierre(Equipo& e, bool cerrar, const std::string& firma, const std::string& motivo = "Mes conciliado") {
    return e.llamar("cierre_sire", {{"periodo", periodo()}, {"cerrar", cerrar}, {"firma", firma}, {"motivo", motivo}});
  }

  CarpetaTemporal hogar_{"zulk-prueba-hogar-"};
};

}  // namespace zulk::pruebas
