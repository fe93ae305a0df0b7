// The records and enumerations that the command interface reads and writes, with their
// declared fields; the subsystems named beside them give them meaning.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "comandos/lector.hpp"
#include "plataforma/uuid.hpp"

namespace zulk::comandos {

// The company-and-month argument `periodo`; ranges are the receiving function's to check.
struct Periodo {
  std::string ruc;
  std::int32_t ejercicio = 0;
  std::int32_t mes = 0;
};
constexpr auto declaracion(Tipo<Periodo>) {
  return registro("Periodo", requerido("ruc", &Periodo::ruc),
                  requerido("ejercicio", &Periodo::ejercicio), requerido("mes", &Periodo::mes));
}

// The SIRE register kind: purchases and sales.
enum class Libro { RCE, RVIE };
constexpr auto declaracion(Tipo<Libro>) { return nombres<Libro>("Libro", "RCE", "RVIE"); }
// SUNAT's register code: "080000" for RCE, "140000" for RVIE.
std::string_view codigo_registro(Libro libro);
// "RCE" or "RVIE", as batches and the SIRE tables name the register.
std::string_view nombre_libro(Libro libro);

// A file sent by the page.
struct Archivo {
  std::string nombre;
  std::string contenido;  // the bytes in standard base64
};
constexpr auto declaracion(Tipo<Archivo>) {
  return registro("Archivo", requerido("nombre", &Archivo::nombre),
                  requerido("contenido", &Archivo::contenido));
}

// A part of an archived or downloaded SIRE file.
struct Parte {
  std::string nombre;
  std::string contenido;  // standard base64
  std::string ticket;
};
constexpr auto declaracion(Tipo<Parte>) {
  return registro("Parte", requerido("nombre", &Parte::nombre),
                  requerido("contenido", &Parte::contenido), por_defecto("ticket", &Parte::ticket));
}

// SUNAT's SIRE credentials.
struct Credenciales {
  std::string clientId;
  std::string clientSecret;
  std::string usuario;
  std::string clave;
};
constexpr auto declaracion(Tipo<Credenciales>) {
  return registro("Credenciales", requerido("clientId", &Credenciales::clientId),
                  requerido("clientSecret", &Credenciales::clientSecret),
                  requerido("usuario", &Credenciales::usuario),
                  requerido("clave", &Credenciales::clave));
}

// A register query queued for the server: the period as AAAAMM, the register, the company's
// accounting currency and, for a constancia, its file name.
struct Consulta {
  std::string mes;
  Libro libro = Libro::RCE;
  std::string moneda;
  std::optional<std::string> constancia;
};
constexpr auto declaracion(Tipo<Consulta>) {
  return registro("Consulta", requerido("mes", &Consulta::mes), requerido("libro", &Consulta::libro),
                  requerido("moneda", &Consulta::moneda),
                  opcional("constancia", &Consulta::constancia));
}

// A SIRE proposal or register as read from its files.
struct Propuesta {
  std::vector<Json> documentos;
  std::vector<std::string> observaciones;
  std::vector<std::vector<std::string>> rangos;
  std::uint64_t bytes_leidos = 0;  // uncompressed text read into it so far; never written
};
constexpr auto declaracion(Tipo<Propuesta>) {
  return registro("Propuesta", requerido("documentos", &Propuesta::documentos),
                  requerido("observaciones", &Propuesta::observaciones),
                  por_defecto("rangos", &Propuesta::rangos));
}
// Its writer leaves "rangos" out while there is none.
template <>
struct Forma<Propuesta> {
  static constexpr auto decl = declaracion(Tipo<Propuesta>{});
  static lectura::Leido<Propuesta> leer(const lectura::Valor& v) {
    return lectura::leer_registro<Propuesta>(decl, v, "struct Propuesta");
  }
  static JsonOrdenado escribir(const Propuesta& p) {
    JsonOrdenado o = lectura::escribir_registro(decl, p);
    if (p.rangos.empty()) o.erase("rangos");
    return o;
  }
};

// The accounting program a migration reads from.
enum class Sistema { mastercont };
constexpr auto declaracion(Tipo<Sistema>) { return nombres<Sistema>("Sistema", "mastercont"); }

// What a migration reads: the source program, its folders by key, the company, the years.
struct Pedido {
  Sistema sistema = Sistema::mastercont;
  std::map<std::string, std::string> carpetas;
  std::string ruc;
  std::vector<std::int32_t> ejercicios;
};
constexpr auto declaracion(Tipo<Pedido>) {
  return registro("Pedido", requerido("sistema", &Pedido::sistema),
                  requerido("carpetas", &Pedido::carpetas), requerido("ruc", &Pedido::ruc),
                  requerido("ejercicios", &Pedido::ejercicios));
}

// How a company restore meets the company already there.
enum class Modo { reemplazar, importar, recuperar };
constexpr auto declaracion(Tipo<Modo>) {
  return nombres<Modo>("Modo", "reemplazar", "importar", "recuperar");
}

struct Destino {
  std::string ruc;
  Modo modo = Modo::reemplazar;
  std::optional<std::string> actual;
};
constexpr auto declaracion(Tipo<Destino>) {
  return registro("Destino", requerido("ruc", &Destino::ruc), requerido("modo", &Destino::modo),
                  opcional("actual", &Destino::actual));
}

// A user as the users screen saves it; no `id` for a new one, no `password` to keep it.
struct DatosUsuario {
  std::optional<plataforma::Uuid> id;
  std::string usuario;
  std::string nombre;
  std::string rol;
  bool activo = false;
  std::vector<std::string> empresas;
  std::optional<std::string> password;
};
constexpr auto declaracion(Tipo<DatosUsuario>) {
  return registro("DatosUsuario", opcional("id", &DatosUsuario::id),
                  requerido("usuario", &DatosUsuario::usuario),
                  requerido("nombre", &DatosUsuario::nombre), requerido("rol", &DatosUsuario::rol),
                  requerido("activo", &DatosUsuario::activo),
                  requerido("empresas", &DatosUsuario::empresas),
                  opcional("password", &DatosUsuario::password));
}

// What the user must do about a version conflict with the database server.
enum class Accion { actualizar_puesto, actualizar_servidor, revisar };
constexpr auto declaracion(Tipo<Accion>) {
  return nombres<Accion>("Accion", "actualizar_puesto", "actualizar_servidor", "revisar");
}

// The failure value of `login` and `actualizar_presencia` when versions do not fit.
struct Conflicto {
  std::string equipo;                  // this program's version
  std::optional<std::string> servidor;  // the server's, none when unknown
  Accion accion = Accion::revisar;
};
constexpr auto declaracion(Tipo<Conflicto>) {
  return registro("Conflicto", requerido("equipo", &Conflicto::equipo),
                  opcional("servidor", &Conflicto::servidor),
                  requerido("accion", &Conflicto::accion));
}
// For logs: Conflicto { equipo: "0.2.3", servidor: Some("0.2.1"), accion: ActualizarPuesto }
std::string diagnostico(const Conflicto& conflicto);

// What the automatic backup covers: the whole server, or the listed companies.
struct Alcance {
  struct Servidor {};
  struct Empresas {
    std::vector<std::string> rucs;
  };
  std::variant<Servidor, Empresas> valor;
};
constexpr auto declaracion(Tipo<Alcance>) {
  return enumeracion("Alcance", &Alcance::valor, variante<Alcance::Servidor>("servidor"),
                     variante("empresas", &Alcance::Empresas::rucs));
}

// How a migration treats the source's observations.
// The values' structs have no member initialisers: the variant needs them default-
// constructible while Modalidad is still incomplete; the readers value-initialise them.
struct Modalidad {
  struct Estricta {};
  struct Observaciones {
    bool acepto;
  };
  std::variant<Estricta, Observaciones> valor;
};
constexpr auto declaracion(Tipo<Modalidad::Observaciones>) {
  return registro("Observaciones", requerido("acepto", &Modalidad::Observaciones::acepto));
}
constexpr auto declaracion(Tipo<Modalidad>) {
  return enumeracion_etiquetada("Modalidad", "modo", &Modalidad::valor,
                                variante<Modalidad::Estricta>("estricta"),
                                variante<Modalidad::Observaciones>("observaciones"));
}

// The server's reply to a queued SIRE request, read on the workstation.
struct RespuestaCola {
  struct Ok {
    Json valor;
  };
  struct Err {
    std::string mensaje;
  };
  std::variant<Ok, Err> valor;
};
constexpr auto declaracion(Tipo<RespuestaCola>) {
  return enumeracion("RespuestaCola", &RespuestaCola::valor,
                     variante("Ok", &RespuestaCola::Ok::valor),
                     variante("Err", &RespuestaCola::Err::mensaje));
}

// Payloads read from arrays alone.
using FilaCalendario = std::tuple<std::int32_t, std::string, std::string>;   // SUNAT's query page
using FilaPdfCambios = std::tuple<std::uint32_t, std::string, std::string>;  // `filas` of importar_pdf_cambios
using PedidoCotizaciones = std::tuple<std::int32_t, std::int32_t, std::vector<std::uint32_t>>;  // year, month, days
using PedidoPropuesta = std::tuple<std::string, Libro>;  // period text, register kind

}  // namespace zulk::comandos
