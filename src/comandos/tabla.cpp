// Assembles the command table from each subsystem's own registrar.
#include "actualizaciones/comandos.hpp"
#include "app/comandos.hpp"
#include "auth/comandos.hpp"
#include "cambios/comandos.hpp"
#include "cartera/comandos.hpp"
#include "comandos/despacho.hpp"
#include "documentos/comandos.hpp"
#include "empresas/comandos.hpp"
#include "migracion/comandos.hpp"
#include "plataforma/icono.hpp"
#include "reportes/comandos.hpp"
#include "respaldos/comandos.hpp"
#include "registro/comandos.hpp"
#include "registro/corte_ple.hpp"
#include "registro/libros_meses.hpp"
#include "registro/paquete_periodo.hpp"
#include "registro/reportes_periodo.hpp"
#include "sire/comandos.hpp"
#include "sustentos/comandos.hpp"

namespace zulk::comandos {

Tabla tabla_de_comandos() {
  Tabla tabla;
  actualizaciones::registrar_comandos(tabla);
  app::registrar_comandos(tabla);
  auth::registrar_comandos(tabla);
  cambios::registrar_comandos(tabla);
  cartera::registrar_comandos(tabla);
  documentos::registrar_comandos(tabla);
  empresas::registrar_comandos(tabla);
  migracion::registrar_comandos(tabla);
  plataforma::registrar_comandos_icono(tabla);
  reportes::registrar_comandos(tabla);
  respaldos::registrar_comandos(tabla);
  registro::registrar_comandos(tabla);
  registro::registrar_comandos_libros(tabla);
  registro::registrar_comandos_periodo(tabla);
  registro::registrar_comandos_paquete(tabla);
  registro::registrar_comandos_ple(tabla);
  sire::registrar_comandos(tabla);
  sustentos::registrar_comandos(tabla);
  return tabla;
}

}  // namespace zulk::comandos
