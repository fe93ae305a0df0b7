// What the reader does to the database when a restore gives it a transaction: the full
// load, which replaces the server's whole content, and the company staging, which copies
// one company's rows into temporary tables for the company restore to merge. Both run on
// the caller's open transaction of the superuser pool and never commit.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "db/conexion.hpp"
#include "db/pool.hpp"
#include "respaldos/lectura.hpp"

namespace zulk::respaldos {

// The live column list `vivas` of `tabla` as the stored heading `guardado` expects it: the
// columns later schema versions added are left out (they take their defaults). Fails when
// the lists still differ.
Intento<std::string> columnas_de_carga(std::string_view tabla, std::string_view guardado, std::string_view vivas,
                                       bool servidor);

// One simple-protocol SQL text on the load's transaction.
Intento<void> ejecutar_sql_respaldo(db::Conexion& c, std::string_view texto);

// What both loads share: the COPY open on one table at a time, and the tables loaded.
class CargaEnTransaccion : public Carga {
 public:
  explicit CargaEnTransaccion(db::Conexion& c) : c_(c) {}
  ~CargaEnTransaccion() override;
  Intento<void> pieza(std::string_view datos) override;
  const std::set<std::string>& cargadas() const { return cargadas_; }

 protected:
  Intento<void> abrir(const std::string& tabla, const std::string& sql);
  // The rows the server took.
  Intento<std::int64_t> cerrar();

  db::Conexion& c_;
  std::set<std::string> existentes_;
  std::string tabla_;  // the table whose COPY is open
  // What the user reads when the open table's own check refuses a row; none: the database's error.
  std::string_view rechazo_;
  std::set<std::string> cargadas_;

 private:
  bool abierta_ = false;
};

// The full load of a server backup.
class CargaCompleta : public CargaEnTransaccion {
 public:
  using CargaEnTransaccion::CargaEnTransaccion;
  Intento<void> preparar(const Cabecera& cabecera) override;
  Intento<bool> tabla(std::string_view nombre, const std::optional<std::string>& encabezado) override;
  Intento<void> fin_tabla(std::uint64_t filas) override;
  Intento<void> terminar(const Cabecera& cabecera) override;

 private:
  Cabecera cabecera_;
};

// The company staging of `ruc` from a company or a server backup: one `pg_temp.copia_`
// table per company table, the company's sequences restarted.
class CargaEmpresa : public CargaEnTransaccion {
 public:
  CargaEmpresa(db::Conexion& c, std::string ruc) : CargaEnTransaccion(c), ruc_(std::move(ruc)) {}
  Intento<void> preparar(const Cabecera& cabecera) override;
  Intento<bool> tabla(std::string_view nombre, const std::optional<std::string>& encabezado) override;
  Intento<void> fin_tabla(std::uint64_t filas) override;
  Intento<void> terminar(const Cabecera& cabecera) override;

 private:
  Intento<void> preparar_copia(std::string_view nombre);
  std::string ruc_;
  bool servidor_ = false;
};

// "CREATE SCHEMA empresa_<ruc>" with the tables every company starts with, as creating a
// company makes them; `ruc` is 11 digits.
std::string esquema_de_empresa(std::string_view ruc);

// "ANALYZE" of these tables, the temporary one of logins left out.
std::string sql_analizar(const std::set<std::string>& tablas);

// The end of a restore's transaction on its connection: rolled back after a failure (the
// connection is not reused when even that fails). Each restore analyses what it wrote
// inside its transaction.
template <class T>
Intento<T> terminar_restauracion(db::Prestamo& prestada, Intento<T> hecho) {
  db::Conexion& c = *prestada;
  if (!hecho && !c.en_reposo() && !c.deshacer()) prestada.descartar();
  return hecho;
}

}  // namespace zulk::respaldos
