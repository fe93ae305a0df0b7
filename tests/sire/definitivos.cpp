// The definitive registers and constancias of a month: the file rules of
// `leer_archivo_control` over small built files, and `archivar_sire` / `recuperar_sire`
// through the dispatcher, uploaded and downloaded by the server from the fake SUNAT.
#include <gtest/gtest.h>

#include "comun/zip.hpp"
#include "sire/definitivos.hpp"
#include "sire/preliminar.hpp"
#include "sire/entorno_mes.hpp"

namespace zulk::pruebas {
namespace {

const std::string mal_indicador = "El indicador de movimiento no corresponde al contenido del registro";
const std::string otro_puesto = "Otro puesto actualizó el archivo. Vuelve a revisar el mes";

class Definitivos : public PruebaMes {
 protected:
  static std::expected<std::optional<comandos::Propuesta>, std::string> leer(
      std::vector<comandos::Parte> partes, bool estricto = true, std::optional<std::string> constancia = std::nullopt) {
    return sire::leer_archivo_control({"202403", Libro::RCE, "PEN", std::move(constancia)}, ruc, partes, estricto);
  }
  static comandos::Parte de(const std::string& nombre, const std::string& bytes) {
    return {nombre, comun::a_base64(bytes), ""};
  }
  static std::string resultado(const std::expected<std::optional<comandos::Propuesta>, std::string>& r) {
    if (!r) return r.error();
    if (!*r) return "constancia";
    return std::to_string((*r)->documentos.size()) + " documentos";
  }
};

TEST_F(Definitivos, ReglasDeLosArchivos) {
  const std::string con = nombre_registro(Libro::RCE, true), sin = nombre_registro(Libro::RCE, false);
  const std::string base = con.substr(0, 33);
  std::string minusculas = con;
  for (char& c : minusculas) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string fila = compra_de({{3, "CAR1"}});
  const std::string zip = zip_de({{con, fila}});
  struct Caso {
    const char* que;
    std::vector<comandos::Parte> partes;
    bool estricto;
    std::string esperado;
  } casos[] = {
      {"nombre en minúsculas", {de(minusculas, fila)}, true, "1 documentos"},
      {"un ZIP con su TXT", {de(base + ".zip", zip)}, true, "1 documentos"},
      {"un ZIP llamado .TXT", {de(con, zip)}, true, "La extensión del archivo no coincide con el contenido"},
      {"un TXT llamado .ZIP", {de(base + ".ZIP", fila)}, true, "La extensión del archivo no coincide con el contenido"},
      {"PROPUESTA en una descarga", {de("propuesta_" + base + ".zip", zip)}, false,
       "Usa el registro generado en SIRE, no la propuesta o el preliminar"},
      {"PROPUESTA subida", {de(base + "PROPUESTA.txt", fila)}, true,
       "Comprueba empresa, mes y libro. Se espera el nombre original LE" + std::string(ruc) + "2024030008040001… o LE" +
           std::string(ruc) + "2024030008040002…"},
      {"un TXT de otro período en el ZIP", {de(base + ".zip", zip_de({{"LE" + std::string(ruc) + "202402" + con.substr(19), fila}}))},
       true, "El nombre del TXT no coincide con el ZIP del registro seleccionado"},
      {"una propuesta en el ZIP", {de(base + ".zip", zip_de({{"Propuesta.txt", fila}}))}, true,
       "El ZIP contiene una propuesta o preliminar en lugar del registro generado"},
      {"vacío con indicador 0", {de(sin, "")}, true, "0 documentos"},
      {"vacío con indicador 1", {de(con, "")}, true, mal_indicador},
      {"con filas e indicador 0", {de(sin, fila)}, true, mal_indicador},
      {"vacío descargado sin nombre de SIRE", {de("LE0.zip", zip_de({{"a.txt", ""}}))}, false, mal_indicador},
      {"descargado en dos partes", {de("LE0.zip", zip_de({{"a.txt", fila}})), de("LE1.txt", compra_de({{3, "C2"}, {9, "2"}}))},
       false, "2 documentos"},
      {"una fila sin CAR", {de(con, compra_de({{3, ""}}))}, true,
       "La fila 1 no tiene CAR. Carga la propuesta original de SUNAT, no el archivo de reemplazo."},
      {"base64 ilegible", {{con, "@@@", ""}}, true, "No se pudo leer el archivo"},
      {"sin partes", {}, true, "El archivo está vacío o supera 24 MB"},
      {"65 partes", std::vector<comandos::Parte>(65, de(con, fila)), false, "El archivo está vacío o supera 24 MB"},
  };
  for (const auto& c : casos) EXPECT_EQ(resultado(leer(c.partes, c.estricto)), c.esperado) << c.que;

  const std::string pdf = "%PDF-1.4\n...\n%%EOF\n", constancia = base + "0.pdf";
  EXPECT_EQ(resultado(leer({de(constancia, pdf)}, true, constancia)), "constancia");
  for (const auto& [partes, que] : std::vector<std::pair<std::vector<comandos::Parte>, const char*>>{
           {{de(base + "0.PDF", pdf)}, "otro nombre"},
           {{de(constancia, "%PDF-1.4 sin fin")}, "sin %%EOF"},
           {{de(constancia, pdf), de(constancia, pdf)}, "dos partes"}})
    EXPECT_EQ(resultado(leer(partes, true, constancia)), "No se recibió un PDF de constancia válido") << que;
}

TEST_F(Definitivos, SubidasVersionesYRecuperacion) {
  const std::string nombre = nombre_registro(Libro::RCE, true);
  auto r = archivar(parte(nombre, compra_de({{3, "CAR1"}})));
  ASSERT_TRUE(r.ok) << r.valor;
  const std::string v1 = ultima();
  EXPECT_EQ(Json::parse(archivar(parte(nombre, compra_de({{3, "CAR1"}}))).valor), otro_puesto);
  EXPECT_EQ(Json::parse(archivar(parte(nombre, compra_de()), Libro::RCE, "1x").valor), "Actualiza el control mensual");
  ASSERT_TRUE(archivar(parte(nombre, compra_de({{3, "CAR2"}, {9, "7"}})), Libro::RCE, "+" + v1).ok);
  EXPECT_EQ(uno("SELECT string_agg(clave[4], ',') FROM public.sire_anotados"), "7");
  EXPECT_EQ(uno("SELECT origen || ' ' || (contenido -> 'documentos' -> 0 ->> 'car') FROM public.sire_soportes "
                "WHERE id = (SELECT max(id) FROM public.sire_soportes)"),
            "Archivo CAR2");

  // The same constancia twice: two versions.
  const std::string constancia = nombre.substr(0, 33) + "0.pdf";
  const Json pdf = parte(constancia, "%PDF-1.7\n%%EOF");
  ASSERT_TRUE(archivar(pdf, Libro::RCE, "0", constancia).ok);
  ASSERT_TRUE(archivar(pdf, Libro::RCE, ultima("RCE", "constancia"), constancia).ok);
  EXPECT_EQ(uno("SELECT count(*) FROM public.sire_soportes WHERE clase = 'constancia'"), "2");
  EXPECT_EQ(uno("SELECT string_agg(accion || ' ' || motivo, ' / ' ORDER BY id) FROM public.sire_historial"),
            "RCE · registro Archivo / RCE · registro Archivo / RCE · constancia Archivo / RCE · constancia Archivo");
  EXPECT_EQ(uno("SELECT detalle -> 'partes' -> 0 ->> 'sha256' FROM public.sire_historial ORDER BY id DESC LIMIT 1"),
            uno("SELECT encode(sha256('%PDF-1.7\n%%EOF'::bytea), 'hex')"));

  const Json partes = admin().ok("recuperar_sire", {{"periodo", periodo()}, {"id", v1}});
  EXPECT_EQ(partes, Json::array({{{"nombre", nombre}, {"contenido", comun::a_base64(compra_de({{3, "CAR1"}}))},
                                  {"ticket", ""}}}));
  EXPECT_EQ(Json::parse(admin().llamar("recuperar_sire", {{"periodo", periodo()}, {"id", "uno"}}).valor),
            "Archivo inválido");
  EXPECT_EQ(Json::parse(admin().llamar("recuperar_sire", {{"periodo", periodo(2)}, {"id", v1}}).valor),
            "Archivo no disponible en este período");

  cerrar_sire(3);
  EXPECT_EQ(Json::parse(archivar(parte(nombre, compra_de()), Libro::RCE, ultima()).valor),
            "Abre o reabre el mes de trabajo antes de cargar archivos");
}

// The archive reads of the month's control whether it is closed and the company's currency:
// a month it may not take a file for, and a currency that is not the file's, are told apart.
TEST_F(Definitivos, ElMesYLaMonedaQueElArchivoLee) {
  const std::string nombre = nombre_registro(Libro::RCE, true);
  cerrar_sire(2);
  struct Caso {
    const char* que;
    Json periodo;
    std::string mensaje;
  };
  const std::vector<Caso> casos = {
      {"un mes cerrado", periodo(2), "Abre o reabre el mes de trabajo antes de cargar archivos"},
      {"un mes sin período", {{"ruc", ruc}, {"ejercicio", 2030}, {"mes", 3}},
       "Abre o reabre el mes de trabajo antes de cargar archivos"},
      {"el año", periodo(0), "Abre o reabre el mes de trabajo antes de cargar archivos"},
      {"un mes que no existe", periodo(13), "Mes inválido"},
      {"otra empresa", {{"ruc", "20999999999"}, {"ejercicio", 2024}, {"mes", 3}}, "Sin acceso a esta empresa"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(Json::parse(admin().llamar("archivar_sire", {{"periodo", c.periodo}, {"libro", "RCE"}, {"anterior", "0"},
                                                          {"archivo", parte(nombre, compra_de())}, {"constancia", nullptr}})
                              .valor),
              c.mensaje)
        << c.que;
  // The register's name says soles: a company in dollars refuses it.
  exigir(superusuario().ejecutar("UPDATE public.empresas SET moneda = 'USD' WHERE ruc = $1", std::string(ruc)));
  EXPECT_EQ(Json::parse(archivar(parte(nombre, compra_de())).valor),
            "La moneda contable del archivo no coincide con la empresa");
  exigir(superusuario().ejecutar("UPDATE public.empresas SET moneda = NULL WHERE ruc = $1", std::string(ruc)));
  EXPECT_EQ(Json::parse(archivar(parte(nombre, compra_de())).valor), "Revisa el período y moneda contable");
}

// The archive and the proposal write their documents directly: the text must stay the one the
// records' writer gives, keys in order, non-ASCII as it stands, invalid UTF-8 replaced.
TEST(TextoDeRegistros, ComoElEscritorDeRegistros) {
  const std::vector<Json> documentos = {
      Json::parse(R"({"z":"ñandú","a":[1,-2,3.5,null,true],"m":{"y":"\"\\\n","b":{}}})"),
      Json("texto \x01"), Json(std::string("mal \xff\xfe fin")), Json::object(), Json::array()};
  // A large register is written in slices: each boundary must fall between two documents.
  std::vector<Json> muchos;
  for (int i = 0; i < 10'003; ++i) muchos.push_back(i % 7 < 5 ? documentos[i % 7] : Json{{"n", i}});
  struct Caso {
    const char* que;
    comandos::Propuesta registro;
  };
  const Caso casos[] = {
      {"vacío", {}},
      {"documentos y observaciones", {documentos, {"uno", "d\xc3\xb3s"}, {}, 0}},
      {"con rangos", {documentos, {}, {{"1", "9"}, {}}, 0}},
      {"en tramos", {muchos, {"uno"}, {}, 0}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(sire::texto_archivado(c.registro), comandos::escribir_texto(c.registro)) << c.que;
    EXPECT_EQ(sire::texto_documentos(c.registro.documentos), comandos::escribir_texto(c.registro.documentos)) << c.que;
  }
}

TEST_F(Definitivos, LaBaseRevisaLoQuePuede) {
  // A direct call with parts and a register that the program did not read.
  const Json doc = Json::parse(R"({"tipoDocumento":"01","serieDocumento":"F001","referencia":"1",)"
                               R"("rucTercero":"20555555551","car":"C","camposRce":[")" + std::string(ruc) +
                               R"(","X","202403"]})");
  const Json partes = Json::array({{{"nombre", "a.txt"}, {"contenido", "eA=="}}});
  auto llamar = [&](const Json& p, const Json& datos, const std::string& tipo = "registro", const std::string& anterior = "0") {
    auto r = como(admin(), "SELECT public.sire_archivar($1,2024,3,'RCE',$2,'SUNAT',$3,$4,$5::bigint)", std::string(ruc), tipo,
                  db::Param::jsonb(p.dump()), datos.is_null() ? db::Param(std::nullopt) : db::Param::jsonb(datos.dump()),
                  anterior);
    return r ? std::string("ok") : r.error();
  };
  auto con = [&](const char* clave, Json valor) {
    Json d = doc;
    if (clave[0] == 'c' && clave[1] == 'a' && clave[2] == 'm') d["camposRce"][std::stoi(clave + 6)] = valor;
    else d[clave] = valor;
    return Json{{"documentos", {d}}, {"observaciones", Json::array()}};
  };
  const std::string revisa = "Revisa el registro definitivo, empresa y mes", no_valido = "Archivo no válido para el registro";
  EXPECT_EQ(llamar(Json::array({{{"nombre", "a/../b.txt"}, {"contenido", "eA=="}}}), con("car", "C")), no_valido);
  EXPECT_EQ(llamar(Json::array({{{"nombre", "a.pdf"}, {"contenido", "eA=="}}}), con("car", "C")), no_valido);
  EXPECT_EQ(llamar(Json::array({{{"nombre", "a.txt"}, {"contenido", ""}}}), con("car", "C")), no_valido);
  EXPECT_EQ(llamar(partes, con("campos0", "20999999999")), revisa);
  EXPECT_EQ(llamar(partes, con("campos2", "202402")), revisa);
  EXPECT_EQ(llamar(partes, con("car", " ")), revisa);
  EXPECT_EQ(llamar(partes, con("referencia", "")), revisa);
  EXPECT_EQ(llamar(Json::array({{{"nombre", "a.pdf"}, {"contenido", "eA=="}}}), con("car", "C"), "constancia"),
            "Constancia no válida");
  EXPECT_EQ(llamar(partes, con("car", "C")), "ok");

  // A refused version, even one whose other documents pass, leaves the annotations as they were.
  Json mezcla = con("car", " ");
  Json otro = doc;
  otro["referencia"] = "2";
  mezcla["documentos"].insert(mezcla["documentos"].begin(), otro);
  for (const Json& datos : {mezcla, Json{{"documentos", {otro, "texto"}}, {"observaciones", Json::array()}}})
    EXPECT_EQ(llamar(partes, datos, "registro", ultima()), revisa) << datos.dump();
  EXPECT_EQ(uno("SELECT string_agg(clave[4], ',') FROM public.sire_anotados"), "1");
  EXPECT_EQ(llamar(partes, Json{{"documentos", {otro, otro, doc}}, {"observaciones", Json::array()}}, "registro", ultima()),
            "ok");
  EXPECT_EQ(uno("SELECT string_agg(clave[4], ',' ORDER BY clave[4]) FROM public.sire_anotados"), "1,2");
}

TEST_F(Definitivos, AmbosRegistrosDescargadosPorElServidor) {
  con_credenciales();
  Json fila = {{"perTributario", "202403"}, {"numTicket", "900"}, {"codProceso", "10"}, {"codEstadoProceso", "06"},
               {"archivoReporte", {{{"nomArchivoReporte", "LE0.zip"}, {"codTipoArchivoReporte", "01"}}}}};
  Json escenario = {
      {"GET " + raiz_libros + "/rce/ajustesposteriores/web/ajustesposteriores/202403/solicitardescarga",
       {{{"cuerpo", {{"numTicket", "900"}}}}}},
      {"GET " + raiz_libros + "/rvierce/gestionlibro/web/registroslibros/descarga", {{{"cuerpo", {{"numTicket", "900"}}}}}},
      {ruta_tickets, {{{"cuerpo", {{"registros", {fila}}}}}}},
      {ruta_archivos,
       {{{"cuerpo64", comun::a_base64(zip_de({{"a.txt", compra_de({{3, "A"}, {9, "1"}}) + "\n" + compra_de({{3, "B"}, {9, "2"}})}}))}},
        {{"cuerpo64", comun::a_base64(zip_de({{"v.txt", venta_de({{3, "V"}})}}))}},
        {{"cuerpo64", comun::a_base64(zip_de({{"a.txt", compra_de({{3, "B"}, {9, "2"}}) + "\n" + compra_de({{3, "C"}, {9, "3"}})}}))}}}}};
  escenario.update(token_ok());
  SunatFalso sunat(escenario);
  auto anotados = [&] { return uno("SELECT string_agg(libro || ':' || clave[4], ',' ORDER BY libro, clave[4]) FROM public.sire_anotados"); };
  auto r = archivar(nullptr);
  ASSERT_TRUE(r.ok) << r.valor;
  EXPECT_EQ(anotados(), "RCE:1,RCE:2");
  ASSERT_TRUE(archivar(nullptr, Libro::RVIE).ok);
  ASSERT_TRUE(archivar(nullptr, Libro::RCE, ultima()).ok);
  EXPECT_EQ(anotados(), "RCE:2,RCE:3,RVIE:1");
  EXPECT_EQ(uno("SELECT string_agg(origen, ',') FROM public.sire_soportes"), "SUNAT,SUNAT,SUNAT");
  EXPECT_EQ(uno("SELECT archivos -> 0 ->> 'ticket' FROM public.sire_soportes LIMIT 1"), "900");
}

}  // namespace
}  // namespace zulk::pruebas
