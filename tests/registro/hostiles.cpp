// Texts an attacker would type into the text arguments of commands: each one is kept and read
// back as sent, or refused in Spanish, and the database is left whole.
#include "registro/entorno_registro.hpp"

namespace zulk::pruebas {
namespace {

class Hostiles : public PruebaRegistro {};

const std::string textos[] = {
    "'; DROP TABLE public.comprobantes; --",
    "\"); DELETE FROM public.usuarios_sistema; --",
    "' OR '1'='1",
    "$$; DROP SCHEMA public CASCADE; $$",
    "$plantilla$ SELECT 1 $plantilla$",
    "\\'; SELECT pg_sleep(5); --",
    "%I %L %s %% %1$s",
    "'||(SELECT password_hash FROM public.usuarios_sistema LIMIT 1)||'",
    "Robert'); DROP TABLE empresa_20100000001.plan_cuentas;--",
    "{\"a\": [1, {\"b\": null}]}",
    "ñandú «comillas» \u202Eatrás \U0001F600",
    "línea\nnueva\ttab",
    std::string(2000, '\''),
    "<script>alert(1)</script>",
    "../../../../etc/passwd",
    "\x01\x1f\x7f",
    std::string("con\0nulo", 8),
};

// The words of PostgreSQL's and libpq's English messages.
bool en_ingles(const std::string& m) {
  for (const char* w : {"syntax", "relation", "violates", "invalid input", "does not exist", "permission denied",
                        "column", "function", "server", "connection", "error returned"})
    if (m.find(w) != std::string::npos) return true;
  return false;
}

TEST_F(Hostiles, TextosHostilesEnArgumentosDeTexto) {
  const std::string tablas = "SELECT count(*) FROM pg_tables WHERE schemaname IN ('public', 'empresa_20100000001')";
  const std::string antes = uno(tablas);
  const std::string usuarios = uno("SELECT count(*) FROM public.usuarios_sistema");
  const std::string periodos = "SELECT string_agg(ruc || ejercicio || '-' || mes, ',' ORDER BY 1) FROM public.periodos";
  const std::string periodos_antes = uno(periodos);
  const auto rechazado = [&](const Contestacion& c) {
    const Json v = Json::parse(c.valor);
    const std::string m = v.is_string() ? v.get<std::string>() : v.dump();
    EXPECT_FALSE(en_ingles(m)) << m;
  };

  for (const auto& t : textos) {
    SCOPED_TRACE(Json(t).dump());
    // As a voucher's description: stored and read back unchanged.
    const std::string id = nuevo_id();
    const Json lineas = {linea("6011", "10.00", "0.00"), linea("4212", "0.00", "10.00")};
    auto c = contabilizar(admin(), solicitud(id, "2024-03-15", claves["01"], lineas, "Compra " + t));
    if (c.ok) {
      EXPECT_EQ(detalle(id)["glosa"], "Compra " + t);
    } else {
      rechazado(c);
    }
    // As a company's name and address.
    auto e = admin().llamar("editar_empresa", {{"ruc", ruc}, {"nombre", t}, {"direccion", t}});
    if (e.ok) {
      bool hallada = false;
      for (const auto& empresa : admin().ok("empresas"))
        if (empresa["ruc"] == ruc) hallada = empresa["razon_social"] == t;
      EXPECT_TRUE(hallada);
    } else {
      rechazado(e);
    }
    // Where a RUC or a key is expected: refused or nothing found, never run.
    for (const auto& [comando, argumentos] :
         {std::pair<std::string, Json>{"abrir_periodo", {{"ruc", t}, {"ejercicio", 2024}, {"mes", 4}}},
          {"listar_subdiarios", {{"empresa", t}}},
          {"asiento_origen", {{"ruc", ruc}, {"id", t}}},
          {"consulta_mayor", {{"ruc", t}, {"ejercicio", 2024}, {"mes", 3}, {"cuenta", t}}}}) {
      auto r = admin().llamar(comando, argumentos);
      if (!r.ok) rechazado(r);
    }
  }
  EXPECT_EQ(uno(tablas), antes);
  EXPECT_EQ(uno("SELECT count(*) FROM public.usuarios_sistema"), usuarios);
  EXPECT_EQ(uno(periodos), periodos_antes);
}

}  // namespace
}  // namespace zulk::pruebas
