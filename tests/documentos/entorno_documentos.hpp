// The voucher tests' company (its year 2024 open), and the builders of tax documents and of
// vouchers that book them.
#pragma once

#include <barrier>
#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

#include "comandos/registros.hpp"
#include "documentos/recepcion.hpp"
#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {

using comandos::Libro;

// A purchase as the intake takes it.
inline Json factura(const std::string& serie, const std::string& numero, const std::string& total = "118.00",
                    const std::string& fecha = "2024-03-10", const std::string& proveedor = "20123456789") {
  return {{"tipoDocumento", "01"}, {"serieDocumento", serie},  {"referencia", numero}, {"fechaDocumento", fecha},
          {"rucTercero", proveedor}, {"razonSocial", "Proveedor SAC"}, {"moneda", "PEN"}, {"base", "100.00"},
          {"igv", "18.00"},          {"total", total}};
}

// The header document of a voucher that books `doc`: the keys the page sends.
inline Json comun_de(const Json& doc) {
  Json c = Json::object();
  for (const char* k : {"tipoDocumento", "serieDocumento", "referencia", "fechaDocumento", "rucTercero", "razonSocial"})
    c[k] = doc.value(k, "");
  if (doc.contains("anioDam")) c["anioDam"] = doc["anioDam"];
  return c;
}

class PruebaDocumentos : public PruebaRegistro {
 protected:
  // The intake as the SIRE and Excel commands run it, on the session of `e`.
  std::expected<Json, std::string> recibir(Equipo& e, const std::string& fuente, Json documentos, bool guardar,
                                            Libro libro = Libro::RCE, int mes = 3, const std::string& r = ruc) {
    auto pool = e.estado->pool_sesion.copiar();
    return documentos::recibir_documentos(*pool, comandos::Periodo{r, 2024, mes}, fuente, documentos, guardar, libro);
  }
  Json razones(const std::string& fuente, Json documentos, bool guardar = true, Libro libro = Libro::RCE,
               int mes = 3) {
    auto r = recibir(admin(), fuente, std::move(documentos), guardar, libro, mes);
    EXPECT_TRUE(r.has_value()) << r.error();
    return r ? *r : Json();
  }
  // The id of a document stored from one row.
  std::string guardar(const std::string& fuente, const Json& doc, Libro libro = Libro::RCE, int mes = 3) {
    const Json r = razones(fuente, Json::array({doc}), true, libro, mes);
    EXPECT_EQ(r, Json::array({nullptr})) << doc.dump();
    return uno("SELECT id::text FROM public.documentos_tributarios WHERE ruc = $1 "
               "AND datos ->> 'serieDocumento' = $2 AND datos ->> 'referencia' = $3",
               std::string(ruc), doc.value("serieDocumento", ""), doc.value("referencia", ""));
  }

  // A voucher of journal `codigo` that books `doc` as its header document.
  Json asiento(const Json& doc, const std::string& codigo = "11", const std::string& fecha = "2024-03-15",
               const std::string& importe = "118.00") {
    Json datos = solicitud(nuevo_id(), fecha, claves[codigo], {linea("6011", importe, "0.00"), linea("4212", "0.00", importe)});
    if (!doc.is_null()) datos["documentoComun"] = comun_de(doc);
    return datos;
  }

  Json bandeja(Libro libro = Libro::RCE, int mes = 3) {
    return admin().ok("listar_documentos", {{"periodo", {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}}},
                                            {"libro", libro == Libro::RCE ? "RCE" : "RVIE"}});
  }

  void cerrar_sire(int mes, bool cerrado = true) {
    auto c = superusuario();
    exigir(c.ejecutar("UPDATE public.periodos SET cerrado_sire = $2 WHERE ruc = $1 AND ejercicio = 2024 AND mes = $3",
                      std::string(ruc), cerrado, mes));
  }

  // Rounds of a withdrawal of a new hand-typed purchase against a posting of it from another
  // computer, started together: one of them wins and the other says why (the posting with the
  // text `perdida` gives for the round's document); the database never breaks a deadlock.
  void carreras_de_retiro(Equipo& otro, const std::function<Contestacion(Equipo&, const std::string&, const Json&)>& contabilizar_doc,
                          const std::function<std::string(const Json&)>& perdida, int rondas = 200) {
    int contabilizados = 0;
    for (int ronda = 0; ronda < rondas; ++ronda) {
      const Json doc = factura("R001", std::to_string(ronda + 1));
      const std::string id = guardar("Manual", doc);
      std::barrier salida(2);
      Contestacion posteo, retiro;
      std::thread t([&] {
        salida.arrive_and_wait();
        posteo = contabilizar_doc(otro, id, doc);
      });
      salida.arrive_and_wait();
      retiro = admin().llamar("retirar_documento", {{"empresa", ruc}, {"id", id}});
      t.join();
      ASSERT_NE(posteo.ok, retiro.ok) << posteo.valor << " / " << retiro.valor;
      if (posteo.ok) {
        ++contabilizados;
        EXPECT_EQ(Json::parse(retiro.valor), "El documento ya está contabilizado");
      } else {
        EXPECT_EQ(Json::parse(posteo.valor), perdida(doc));
      }
    }
    std::cout << "posted first " << contabilizados << " of " << rondas << "\n";
  }

  // Waits until `n` sessions of the database wait for a lock.
  bool esperan_bloqueo(int n = 1) {
    for (int i = 0; i < 400; ++i) {
      if (uno("SELECT count(*) FROM pg_stat_activity WHERE datname = 'zulk' AND wait_event_type = 'Lock'") ==
          std::to_string(n))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
};

}  // namespace zulk::pruebas
