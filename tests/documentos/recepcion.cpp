// The intake of tax documents: identities, reasons, refusals and concurrent stores, through
// `guardar_documento` and the intake helper the SIRE commands use.
#include <thread>

#include "documentos/entorno_documentos.hpp"

namespace zulk::pruebas {
namespace {

class Recepcion : public PruebaDocumentos {};

Json con(Json d, const std::string& clave, Json valor) {
  if (valor.is_null()) d.erase(clave);
  else d[clave] = std::move(valor);
  return d;
}

// Two documents in one preview are one identity exactly when the second is a repetition.
TEST_F(Recepcion, Identidad) {
  const Json f = factura("F001", "00012");
  struct Caso {
    const char* nombre;
    Json primero, segundo;
    bool mismo;
    Libro libro = Libro::RCE;
  } casos[] = {
      {"ceros y blancos", f, con(con(f, "serieDocumento", "f001 "), "referencia", "12"), true},
      {"otro número", f, con(f, "referencia", "13"), false},
      {"otro proveedor", f, con(f, "rucTercero", "20999999999"), false},
      {"cero y tres ceros", con(f, "referencia", "0"), con(f, "referencia", "000"), true},
      {"serie de cifras pierde sus ceros", con(f, "serieDocumento", "0001"), con(f, "serieDocumento", "1"), true},
      {"serie con letra guarda sus ceros", con(f, "serieDocumento", "E001"), con(f, "serieDocumento", "E1"), false},
      {"blanco dentro del número", con(f, "referencia", "1 2"), con(f, "referencia", "12"), true},
      {"ventas sin cliente", con(f, "rucTercero", "20111111111"), con(f, "rucTercero", "20222222222"), true,
       Libro::RVIE},
  };
  for (const auto& c : casos) {
    const Json r = razones("SIRE", {c.primero, c.segundo}, false, c.libro);
    EXPECT_EQ(r, Json::array({nullptr, c.mismo ? Json("Repetido en el lote") : Json()})) << c.nombre;
  }
  // The stored identity, as the register's rows will be found by it.
  const std::string id = guardar("SIRE", con(con(f, "serieDocumento", " f001"), "referencia", "00012"));
  EXPECT_EQ(uno("SELECT clave::text FROM public.documentos_tributarios WHERE id = $1::uuid", id),
            "{20123456789,01,F001,12}");
  const std::string dam = guardar("Manual", {{"tipoDocumento", "50"}, {"serieDocumento", "118"}, {"referencia", "000451"},
                                            {"anioDam", "2023"}, {"fechaDocumento", "2024-03-01"}, {"rucTercero", ""},
                                            {"razonSocial", "SUNAT Aduanas"}, {"moneda", "USD"}, {"base", "10"},
                                            {"igv", "1.8"}, {"total", "11.80"}});
  EXPECT_EQ(uno("SELECT clave::text FROM public.documentos_tributarios WHERE id = $1::uuid", dam),
            "{ADUANA,50,118,451,2023}");
}

// The identity at the edges of each field's characters and lengths: only ASCII letters and
// digits count, up to 20 of them, and a RUC is 11 ASCII digits.
TEST_F(Recepcion, IdentidadEnLosBordesDeCadaCampo) {
  const Json f = {{"rucTercero", "20123456789"}, {"tipoDocumento", "01"}, {"serieDocumento", "F001"},
                  {"referencia", "00012"}};
  const std::string veinte = "ABCDEFGHIJKLMNOPQRST", cifras = "12345678901234567890";
  const struct {
    const char* nombre;
    Json doc;
    const char* clave;
  } casos[] = {
      {"factura", f, "{20123456789,01,F001,12}"},
      {"serie de 20", con(f, "serieDocumento", veinte), "{20123456789,01,ABCDEFGHIJKLMNOPQRST,12}"},
      {"serie de 21", con(f, "serieDocumento", veinte + "U"), "NULL"},
      {"número de 20 cifras", con(f, "referencia", "0" + cifras.substr(1)), "{20123456789,01,F001,2345678901234567890}"},
      {"número de 21 cifras", con(f, "referencia", cifras + "1"), "NULL"},
      {"serie de ceros", con(f, "serieDocumento", "0000"), "{20123456789,01,0,12}"},
      {"cero delante de letra", con(f, "serieDocumento", "0A"), "{20123456789,01,0A,12}"},
      {"minúsculas y blancos", con(f, "serieDocumento", " f\t0 01 "), "{20123456789,01,F001,12}"},
      {"guion", con(f, "serieDocumento", "F-01"), "NULL"},
      {"letras anchas", con(f, "serieDocumento", "\uff21\uff11"), "NULL"},
      {"cifras arábigas", con(f, "referencia", "\u0661\u0662"), "NULL"},
      {"eñe", con(f, "serieDocumento", "\u00f11"), "NULL"},
      {"salto final", con(f, "referencia", "12\n"), "{20123456789,01,F001,12}"},
      {"RUC con blancos", con(f, "rucTercero", " 20123456789 "), "{20123456789,01,F001,12}"},
      {"RUC de 10", con(f, "rucTercero", "2012345678"), "NULL"},
      {"RUC de 12", con(f, "rucTercero", "201234567890"), "NULL"},
      {"RUC con cifra arábiga", con(f, "rucTercero", "2012345678\u0661"), "NULL"},
      {"RUC con letra", con(f, "rucTercero", "2012345678X"), "NULL"},
      {"tipo de una cifra", con(f, "tipoDocumento", "7"), "{20123456789,07,F001,12}"},
      {"tipo de tres cifras", con(f, "tipoDocumento", "001"), "NULL"},
      {"tipo por nombre", con(f, "tipoDocumento", " factura "), "{20123456789,01,F001,12}"},
      {"tipo vacío", con(f, "tipoDocumento", ""), "NULL"},
      {"tipo con letra", con(f, "tipoDocumento", "1A"), "NULL"},
      {"venta sin cliente", con(con(f, "rucTercero", ""), "libro", "RVIE"), "{RVIE,01,F001,12}"},
      {"aduana", {{"tipoDocumento", "50"}, {"serieDocumento", "118"}, {"referencia", "451"}, {"anioDam", "2023"}},
       "{ADUANA,50,118,451,2023}"},
      {"aduana de año corto", {{"tipoDocumento", "50"}, {"serieDocumento", "118"}, {"referencia", "451"}, {"anioDam", "23"}},
       "NULL"},
      {"año sin aduana", {{"tipoDocumento", "05"}, {"serieDocumento", "118"}, {"referencia", "451"}, {"anioDam", "2023"}},
       "NULL"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(uno("SELECT coalesce(public.clave_compra($1::jsonb)::text, 'NULL')", c.doc.dump()), c.clave) << c.nombre;
}

TEST_F(Recepcion, Razones) {
  const Json f = factura("F001", "7");
  EXPECT_EQ(razones("Manual", {f}), Json::array({nullptr}));
  const std::string ya = "Ya existe · Manual · 3/2024";
  const std::string revisar = ya + " · Revisar diferencias";
  struct Caso {
    const char* nombre;
    Json doc;
    std::string razon;
  } casos[] = {
      {"igual", f, ya},
      {"total igual como número", con(f, "total", "118"), ya},
      {"otra fecha", con(f, "fechaDocumento", "2024-03-11"), revisar},
      {"otra moneda", con(f, "moneda", "USD"), revisar},
      {"otro total", con(f, "total", "118.01"), revisar},
      {"otro nombre no cuenta", con(f, "razonSocial", "Otro nombre"), ya},
  };
  for (const auto& c : casos) EXPECT_EQ(razones("SIRE", {c.doc}, false), Json::array({c.razon})) << c.nombre;
  // Another month of intake still finds it; a held identity answers the same every time.
  EXPECT_EQ(razones("SIRE", {f, con(f, "referencia", "8"), f, con(f, "referencia", "0008")}, true, Libro::RCE, 4),
            Json::array({ya, nullptr, ya, "Repetido en el lote"}));
  EXPECT_EQ(uno("SELECT count(*) FROM public.documentos_tributarios"), "2");

  // Sales compare the customer's identity document, else the RUC.
  Json venta = con(factura("B001", "1"), "identidad", "44556677");
  EXPECT_EQ(razones("SIRE", {venta}, true, Libro::RVIE), Json::array({nullptr}));
  EXPECT_EQ(razones("SIRE", {con(venta, "identidad", "44556678")}, false, Libro::RVIE),
            Json::array({"Ya existe · SIRE · 3/2024 · Revisar diferencias"}));
  EXPECT_EQ(razones("SIRE", {con(venta, "rucTercero", "20999999999")}, false, Libro::RVIE),
            Json::array({"Ya existe · SIRE · 3/2024"}));

  // A document that only a voucher knew has no total: date and currency decide.
  ASSERT_GT(numero(asiento(factura("F002", "9"))), 0);
  EXPECT_EQ(razones("Excel", {con(factura("F002", "9"), "total", "500.00")}, false),
            Json::array({"Ya existe · Asiento · 3/2024"}));
  EXPECT_EQ(razones("Excel", {con(factura("F002", "9"), "fechaDocumento", "2024-03-01")}, false),
            Json::array({"Ya existe · Asiento · 3/2024 · Revisar diferencias"}));

  EXPECT_EQ(razones("SIRE", Json::array()), Json::array());
}

TEST_F(Recepcion, GuardarDocumentoPorMano) {
  const Json periodo = {{"ruc", ruc}, {"ejercicio", 2024}, {"mes", 3}};
  const Json f = factura("F001", "31");
  EXPECT_TRUE(admin().ok("guardar_documento", {{"periodo", periodo}, {"documento", f}}).is_null());
  EXPECT_EQ(uno("SELECT origen || ' ' || (datos ->> 'libro') FROM public.documentos_tributarios"), "Manual RCE");
  EXPECT_EQ(mensaje(admin(), "guardar_documento", {{"periodo", periodo}, {"documento", f}}),
            "Compra duplicada. Ya existe · Manual · 3/2024");
  EXPECT_EQ(mensaje(admin(), "guardar_documento", {{"periodo", periodo}, {"documento", con(f, "base", "1,00")}}),
            "Importe inválido para base");
  EXPECT_EQ(mensaje(admin(), "guardar_documento", {{"periodo", {{"ruc", "20999999999"}, {"ejercicio", 2024}, {"mes", 3}}},
                                                   {"documento", f}}),
            "Sin acceso a esta empresa");
  EXPECT_EQ(mensaje(admin(), "guardar_documento", {{"periodo", {{"ruc", ruc}, {"ejercicio", 2025}, {"mes", 3}}},
                                                   {"documento", f}}),
            "Abre primero el período contable");
  EXPECT_EQ(mensaje(admin(), "guardar_documento", {{"periodo", {{"ruc", ruc}, {"ejercicio", 2023}, {"mes", 3}}},
                                                   {"documento", f}}),
            "El período es anterior al ejercicio inicial");
}

// Each refusal in the order of the checks; the whole call rolls back.
TEST_F(Recepcion, Rechazos) {
  const Json f = factura("F001", "1");
  const Json dam = {{"tipoDocumento", "50"}, {"serieDocumento", "118"}, {"referencia", "451"}, {"anioDam", "2024"},
                    {"fechaDocumento", "2024-03-01"}, {"razonSocial", "Aduanas"}, {"moneda", "USD"},
                    {"base", "1"}, {"igv", "1"}, {"total", "1"}};
  const std::string identidad =
      "Revisa la identificación, el tipo, la serie, el número, la moneda y la fecha de emisión del documento";
  const std::string aduana = "Verifica la aduana, el año y el número del documento de importación";
  struct Caso {
    const char* nombre;
    std::string fuente;
    Json documentos;
    std::string mensaje;
    Libro libro = Libro::RCE;
  } casos[] = {
      {"origen", "Asiento", {f}, "Origen o lote de documentos inválido"},
      {"lista", "SIRE", f, "Origen o lote de documentos inválido"},
      {"elemento", "SIRE", {f, "F001-2"}, "Origen o lote de documentos inválido"},
      {"ventas a mano", "Manual", {f}, "Origen o lote de documentos inválido", Libro::RVIE},
      {"aduana en ventas", "SIRE", {dam}, aduana, Libro::RVIE},
      {"año de aduana futuro", "SIRE", {con(dam, "anioDam", "2025")}, aduana},
      {"año de aduana antiguo", "SIRE", {con(dam, "anioDam", "1981")}, aduana},
      {"serie de aduana", "SIRE", {con(dam, "serieDocumento", "18")}, aduana},
      {"número de aduana en ceros", "SIRE", {con(dam, "referencia", "0000")}, aduana},
      {"sin RUC del proveedor", "SIRE", {con(f, "rucTercero", "2012345678")}, identidad},
      {"clave numeroDocumento", "SIRE", {con(f, "numeroDocumento", "1")}, identidad},
      {"tipo con nombre", "SIRE", {con(f, "tipoDocumento", "FACTURA")}, identidad},
      {"tipo de una cifra", "SIRE", {con(f, "tipoDocumento", "1")}, identidad},
      {"nombre en blanco", "SIRE", {con(f, "razonSocial", "  ")}, identidad},
      {"emisión del mes siguiente", "SIRE", {con(f, "fechaDocumento", "2024-04-01")}, identidad},
      {"fecha imposible", "SIRE", {con(f, "fechaDocumento", "2024-02-30")}, identidad},
      {"fecha sin ceros", "SIRE", {con(f, "fechaDocumento", "2024-3-1")}, identidad},
      {"moneda", "SIRE", {con(f, "moneda", "soles")}, identidad},
      {"coma decimal", "SIRE", {con(f, "base", "100,00")}, "Importe inválido para base"},
      {"tres decimales", "SIRE", {con(f, "igv", "18.000")}, "Importe inválido para igv"},
      {"sin total", "SIRE", {con(f, "total", nullptr)}, "Importe inválido para total"},
      {"uno malo tras uno bueno", "SIRE", {f, con(factura("F2", "1"), "moneda", "pen")}, identidad},
      {"el primero que falla manda", "SIRE", {con(factura("F9", "1"), "total", "x"), con(f, "moneda", "x")},
       "Importe inválido para total"},
  };
  for (const auto& c : casos) {
    auto r = recibir(admin(), c.fuente, c.documentos, true, c.libro);
    EXPECT_EQ(r ? r->dump() : r.error(), c.mensaje) << c.nombre;
  }
  EXPECT_EQ(uno("SELECT count(*) FROM public.documentos_tributarios"), "0");
  // Accepted forms: an earlier emission, a negative amount without decimals, one decimal.
  EXPECT_EQ(razones("SIRE", {con(con(f, "fechaDocumento", "2023-12-31"), "base", "-5"), con(factura("F1", "2"), "igv", "1.5")}),
            Json::array({nullptr, nullptr}));
  // A bad amount is refused as such even when its identity is already stored and compared.
  auto ya_guardado = recibir(admin(), "SIRE", {con(con(factura("F1", "2"), "igv", "1.5"), "total", "x")}, false);
  EXPECT_EQ(ya_guardado ? ya_guardado->dump() : ya_guardado.error(), "Importe inválido para total");
  // A closed month refuses the store, not the preview.
  cerrar_sire(3);
  EXPECT_EQ(razones("SIRE", {factura("F5", "5")}, false), Json::array({nullptr}));
  auto cerrado = recibir(admin(), "SIRE", {factura("F5", "5")}, true);
  EXPECT_EQ(cerrado ? cerrado->dump() : cerrado.error(),
            "El período 3/2024 está cerrado en Control SIRE. Un administrador o jefe debe reabrirlo.");
}

// A store completed by another session while the statement runs is skipped and reported; the
// reasons always agree with what was stored.
TEST_F(Recepcion, RegistradoEnOtroPuesto) {
  auto otro = estacion("jefa", "jefe");
  auto pool = otro->estado->pool_sesion.copiar();
  auto prestamo = exigir(pool->tomar());
  const Json f = factura("F001", "40");
  exigir(prestamo->ejecutar("BEGIN"));
  exigir(prestamo->ejecutar("SELECT public.recibir_documentos($1, 2024, 3, 'SIRE', $2, true, '080000')",
                            std::string(ruc), db::Param::jsonb(Json::array({f}).dump())));
  std::expected<Json, std::string> r;
  std::thread t([&] { r = recibir(admin(), "Manual", {factura("F001", "41"), f}, true); });
  ASSERT_TRUE(esperan_bloqueo());
  exigir(prestamo->ejecutar("COMMIT"));
  t.join();
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, Json::array({nullptr, "Registrado en otro puesto"}));
  EXPECT_EQ(uno("SELECT string_agg(origen || ':' || (datos ->> 'referencia'), ',' ORDER BY datos ->> 'referencia') "
                "FROM public.documentos_tributarios"),
            "SIRE:40,Manual:41");
  // Once committed, it is an existing document like any other.
  EXPECT_EQ(razones("Manual", {f}, true), Json::array({"Ya existe · SIRE · 3/2024"}));
}

}  // namespace
}  // namespace zulk::pruebas
