// The request check and the sentence each kind of failure shows.
#include "migracion/pedido.hpp"

#include <gtest/gtest.h>

#include "migracion/error.hpp"

namespace zulk::migracion {
namespace {

// Several faults can sit in one request, yet a single text comes back, so the order of the checks
// is part of what users see.
TEST(Pedido, LaPrimeraFallaGana) {
  // An accepted request returns no value, which value_or turns into "ok", letting both outcomes be
  // compared as one string.
  const auto con = [](std::string ruc, std::map<std::string, std::string> carpetas, std::vector<std::int32_t> anios) {
    const auto r = validar_pedido({comandos::Sistema::mastercont, std::move(carpetas), std::move(ruc), std::move(anios)});
    return r.value_or("ok");
  };
  const std::map<std::string, std::string> buenas = {{"Data", "/copia/Data"}, {"Work~", "/copia/Work~"}};
  const std::string carpetas_ruc = "Revisa las carpetas y el RUC.";
  const std::string anios = "Selecciona ejercicios válidos sin repetir.";
  EXPECT_EQ(con("20100070970", buenas, {2024}), "ok");
  // Both ends of the year range are accepted; 1899 and 10000 are refused below.
  EXPECT_EQ(con("20100070970", buenas, {1900, 9999}), "ok");
  EXPECT_EQ(con("2010007097", buenas, {2024}), carpetas_ruc);
  EXPECT_EQ(con("2010007097A", buenas, {2024}), carpetas_ruc);
  EXPECT_EQ(con("20100070970", {}, {2024}), carpetas_ruc);
  // A relative path is refused, and in the next case one bad folder is enough although the other
  // is absolute.
  EXPECT_EQ(con("20100070970", {{"Data", "Data"}}, {2024}), carpetas_ruc);
  EXPECT_EQ(con("20100070970", {{"Data", "/copia/Data"}, {"Work~", "C:\\MC\\Work~"}}, {2024}), carpetas_ruc);
  // {2020, 2019} repeats nothing and is still refused, so the years must also be ascending. An
  // empty list fails too.
  for (const auto& a : std::vector<std::vector<std::int32_t>>{{2020, 2019}, {2019, 2019}, {1899}, {}, {10000}})
    EXPECT_EQ(con("20100070970", buenas, a), anios);
  // Both parts are wrong here, and the folder and RUC text wins over the one about years.
  EXPECT_EQ(con("1", buenas, {2019, 2019}), carpetas_ruc);
}

TEST(Pedido, MensajeSegunLaCausa) {
  const std::string archivo = "No se pudo leer la copia. Revisa los permisos y los archivos DBF.";
  // A file error shows one fixed text whatever contexts were added. A message error shows its
  // outermost context, or its own text when it has none.
  const struct {
    ErrorMigracion error;
    std::string texto;
  } casos[] = {
      {ErrorMigracion::base(db::ErrorBd{"23505", "duplicate key", {}, {}}),
       "No se pudo completar la operación en PostgreSQL. Comprueba si la empresa ya existe y actualiza la lista."},
      {ErrorMigracion::archivo(std::make_error_code(std::errc::permission_denied)).en_contexto("No se pudo abrir CPLAN.DBF."),
       archivo},
      {ErrorMigracion::archivo(std::make_error_code(std::errc::no_such_file_or_directory))
           .en_contexto("Falta CPLAN.DBF en 2024.")
           .en_contexto("No se pudo interpretar el ejercicio 2024. Revisa las tablas y su versión."),
       archivo},
      {ErrorMigracion::mensaje("Tabla truncada").en_contexto("Estructura incompatible o incompleta en CPLAN.DBF."),
       "Estructura incompatible o incompleta en CPLAN.DBF."},
      {ErrorMigracion::mensaje("Tabla truncada")
           .en_contexto("Estructura incompatible o incompleta en CPLAN.DBF.")
           .en_contexto("No se pudo interpretar el ejercicio 2024. Revisa las tablas y su versión."),
       "No se pudo interpretar el ejercicio 2024. Revisa las tablas y su versión."},
      {ErrorMigracion::mensaje("No se encontró el RUC."), "No se encontró el RUC."},
  };
  for (const auto& c : casos) EXPECT_EQ(mensaje_de_migracion(c.error), c.texto);
}

}  // namespace
}  // namespace zulk::migracion
