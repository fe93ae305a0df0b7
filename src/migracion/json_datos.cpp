// The data set written member by member, in the orders its fingerprint fixes.
#include "migracion/json_datos.hpp"

#include <fmt/format.h>

#include "comun/utf8.hpp"
#include "migracion/escritor_json.hpp"
#include "migracion/importes.hpp"
#include "migracion/plantillas.hpp"

namespace zulk::migracion {

namespace {

// JSON values keep their members in byte order of the names; these are written so.
void escribir_detalle(EscritorJson& j, const Detalle& d) {
  j.objeto();
  j.texto("dh", d.dh);
  j.texto("dol", d.dol);
  j.texto("estado", d.estado);
  j.texto("sol", d.sol);
  j.fin_objeto();
}

void escribir_origen(EscritorJson& j, const Origen& o) {
  j.objeto();
  j.texto("asiento", o.asiento);
  j.clave("ceros");
  j.lista();
  for (const Cero& c : o.ceros) {
    j.objeto();
    j.texto("centro", c.centro);
    j.texto("cuenta", c.cuenta);
    j.clave("detalle");
    escribir_detalle(j, c.detalle);
    j.fin_objeto();
  }
  j.fin_lista();
  j.texto("codigo", o.codigo);
  j.texto("enlace", o.enlace);
  j.texto("estado", o.estado);
  j.texto("fecha", o.fecha);
  j.texto("glosa", o.glosa);
  j.texto("moneda", o.moneda);
  j.texto("numero", o.numero);
  j.texto("serie", o.serie);
  j.texto("tarea", o.tarea);
  j.texto("tc", o.tc);
  j.texto("tercero", o.tercero);
  j.texto("tipo", o.tipo);
  j.texto("vence", o.vence);
  j.fin_objeto();
}

void escribir_linea(EscritorJson& j, const Linea& l) {
  j.objeto();
  j.texto("cuenta", l.cuenta);
  j.texto("anexo", l.anexo);
  j.texto("referencia", l.referencia);
  j.texto("centroCosto", l.centroCosto);
  j.texto("debe", texto_importe(l.debe));
  j.texto("haber", texto_importe(l.haber));
  j.clave("detalleMigrado");
  escribir_detalle(j, l.detalleMigrado);
  j.fin_objeto();
}

void escribir_tercero(EscritorJson& j, const Tercero& t) {
  j.objeto();
  j.texto("nombre", t.nombre);
  j.texto("direccion", t.direccion);
  j.texto("documento", t.documento);
  j.texto("persona", t.persona);
  j.texto("tipo", t.tipo);
  j.fin_objeto();
}

// The import binds what the fingerprint hashed: the same text, read back as a value.
template <class T>
Json valor_de(void (*escribir)(EscritorJson&, const T&), const T& dato) {
  std::string texto;
  {
    SalidaTexto salida(texto);
    EscritorJson j(salida);
    escribir(j, dato);
  }
  return Json::parse(texto);
}

}  // namespace

std::string texto_fecha(std::chrono::year_month_day f) {
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(f.year()), static_cast<unsigned>(f.month()),
                     static_cast<unsigned>(f.day()));
}

std::expected<void, std::string> escribir_pedido(EscritorJson& j, const comandos::Pedido& p) {
  for (const auto& [clave, ruta] : p.carpetas)
    if (!comun::es_utf8(ruta)) return std::unexpected(std::string("path contains invalid UTF-8 characters"));
  j.objeto();
  j.texto("sistema", "mastercont");
  j.clave("carpetas");
  j.textos(p.carpetas);
  j.texto("ruc", p.ruc);
  j.clave("ejercicios");
  j.numeros(p.ejercicios);
  j.fin_objeto();
  return {};
}

namespace {

void miembros_asiento(EscritorJson& j, const Asiento& a) {
  if (!a.incidencias.empty()) {
    j.clave("incidencias");
    j.textos(a.incidencias);
  }
  j.clave("ejercicio");
  j.entero(a.ejercicio);
  j.natural("mes", a.mes);
  j.texto("fecha", texto_fecha(a.fecha));
  j.texto("subdiario", a.subdiario);
  j.natural("numero", a.numero);
  j.texto("glosa", a.glosa);
  j.texto("referenciaMigracion", a.referenciaMigracion);
  j.clave("origen");
  if (a.consolidado) {
    j.lista();
    for (const Origen& o : a.origen) escribir_origen(j, o);
    j.fin_lista();
  } else if (!a.origen.empty()) {
    escribir_origen(j, a.origen.front());
  } else {
    j.nulo();
  }
  j.clave("lineas");
  j.lista();
  for (const Linea& l : a.lineas) escribir_linea(j, l);
  j.fin_lista();
}

}  // namespace

void escribir_asiento(EscritorJson& j, const Asiento& a) {
  j.objeto();
  miembros_asiento(j, a);
  j.fin_objeto();
}

void escribir_asiento_importado(EscritorJson& j, const Asiento& a, std::string_view id, const Json& marca) {
  j.objeto();
  miembros_asiento(j, a);
  j.texto("id", id);
  j.clave("migracion");
  j.valor(marca);
  j.fin_objeto();
}

void escribir_referencia(EscritorJson& j, const Referencia& r) {
  j.objeto();
  j.clave("ejercicio");
  j.entero(r.ejercicio);
  j.clave("formatos");
  j.objeto();
  for (const auto& [clave, rubros] : r.formatos) {
    j.clave(clave);
    j.lista();
    for (const Rubro& rubro : rubros) {
      j.objeto();
      j.texto("titulo", rubro.titulo);
      j.clave("prefijos");
      j.textos(rubro.prefijos);
      j.texto("grupo", rubro.grupo);
      j.fin_objeto();
    }
    j.fin_lista();
  }
  j.fin_objeto();
  j.clave("meses");
  j.objeto();
  for (const auto& [mes, cuentas] : r.meses) {
    j.clave(std::to_string(mes));
    j.objeto();
    for (const auto& [cuenta, sumas] : cuentas) {
      j.clave(cuenta);
      j.lista();
      j.texto(std::to_string(sumas.first));
      j.texto(std::to_string(sumas.second));
      j.fin_lista();
    }
    j.fin_objeto();
  }
  j.fin_objeto();
  j.clave("nombres");
  j.textos(r.nombres);
  j.clave("hojas");
  j.textos(r.hojas);
  j.clave("pendientes");
  j.objeto();
  for (const auto& [mes, n] : r.pendientes) j.natural(std::to_string(mes), n);
  j.fin_objeto();
  j.clave("avisos");
  j.textos(r.avisos);
  j.fin_objeto();
}

void escribir_hallazgos(EscritorJson& j, const Hallazgos& hallazgos) {
  j.objeto();
  for (const auto& [mensaje, h] : hallazgos) {
    j.clave(mensaje);
    j.objeto();
    j.natural("cantidad", h.cantidad);
    j.clave("ejemplos");
    j.textos(h.ejemplos);
    j.fin_objeto();
  }
  j.fin_objeto();
}

void escribir_datos(EscritorJson& j, const DatosMigracion& d) {
  j.objeto();
  j.clave("referencias");
  j.objeto();
  for (const auto& [anio, r] : d.referencias) {
    j.clave(std::to_string(anio));
    escribir_referencia(j, r);
  }
  j.fin_objeto();
  j.clave("configuraciones");
  j.objeto();
  for (const auto& [codigo, hoja] : d.configuraciones) {
    j.clave(codigo);
    j.valor(hoja);
  }
  j.fin_objeto();
  j.clave("plantillas");
  escribir_plantillas(j, d.plantillas);
  j.clave("pendientes");
  j.lista();
  for (const Asiento& a : d.pendientes) escribir_asiento(j, a);
  j.fin_lista();
  j.texto("nombre", d.nombre);
  j.texto("direccion", d.direccion);
  j.clave("cuentas");
  j.textos(d.cuentas);
  j.clave("terceros");
  j.objeto();
  for (const auto& [codigo, t] : d.terceros) {
    j.clave(codigo);
    escribir_tercero(j, t);
  }
  j.fin_objeto();
  j.clave("diarios");
  j.textos(d.diarios);
  j.clave("asientos");
  j.lista();
  for (const Asiento& a : d.asientos) escribir_asiento(j, a);
  j.fin_lista();
  j.clave("avisos");
  escribir_hallazgos(j, d.avisos);
  j.clave("bloqueos");
  escribir_hallazgos(j, d.bloqueos);
  j.fin_objeto();
}

std::expected<void, std::string> escribir_huella(EscritorJson& j, const comandos::Pedido& pedido,
                                                 const DatosMigracion& datos) {
  j.lista();
  if (auto r = escribir_pedido(j, pedido); !r) return r;
  escribir_datos(j, datos);
  j.fin_lista();
  return {};
}

std::expected<std::string, std::string> huella_de(const comandos::Pedido& pedido, const DatosMigracion& datos) {
  SalidaSha256 sha;
  EscritorJson j(sha);
  if (auto r = escribir_huella(j, pedido, datos); !r) return std::unexpected(std::move(r.error()));
  return sha.hexadecimal();
}

Json valor_tercero(const Tercero& t) { return valor_de(escribir_tercero, t); }

Json valor_asiento(const Asiento& a) { return valor_de(escribir_asiento, a); }

}  // namespace zulk::migracion
