// Supporting documents on a throwaway server, in a company made from the PCGE chart ("base"),
// through `importar_sustentos` as the page calls it: the preview and the confirmation of 500 UBL
// invoices for a month of 500 documents, of one 8 MiB XML of about 100,000 elements, and of one
// 32 MiB ZIP of 250 invoices and their PDFs (the intake's 500 files); documents per second and
// the peak memory of each step, with xmlwf (well-formedness alone) over the same XML files as the
// floor, and a checksum of the answers and of the stored originals. Then the document tray (`listar_documentos`, with each document's originals) of a month
// of 5,000 documents holding two originals each, and the plan of the originals' lookup.
//
//   bench_sustentos
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "comun.hpp"
#include "equipo.hpp"
#include "servidor.hpp"
#include "app/memoria.hpp"
#include "comun/base64.hpp"
#include "comun/sha256.hpp"
#include "comun/zip.hpp"
#include "documentos/recepcion.hpp"
#include "sustentos/ubl_fixture.hpp"

namespace fs = std::filesystem;
using namespace zulk;
using comandos::Json;
using zulk::bench::memoria_mib;
using zulk::bench::morir;
using zulk::bench::Reloj;
using zulk::bench::segundos;

namespace {

constexpr const char* ruc = "20100000001";
constexpr long por_mes = 500;
constexpr long en_la_bandeja = 5'000;
constexpr std::size_t archivos_por_pedido = 500;

std::string proveedor(long i) { return fmt::format("20{:09}", 100'000 + i % 50); }
std::string serie(int mes) { return fmt::format("F{:03}", mes); }
std::string nombre(long i, int mes, const char* extension) {
  return fmt::format("{}-01-{}-{}.{}", proveedor(i), serie(mes), i + 1, extension);
}

// Document `i` of month `mes` as registered, and its invoice: three lines of 1.00 + 0.18.
Json documento(long i, int mes, const std::string& base = "3.00", const std::string& igv = "0.54",
               const std::string& total = "3.54") {
  return {{"tipoDocumento", "01"}, {"serieDocumento", serie(mes)}, {"referencia", std::to_string(i + 1)},
          {"fechaDocumento", fmt::format("2024-{:02}-10", mes)}, {"rucTercero", proveedor(i)},
          {"razonSocial", fmt::format("Proveedor {} S.A.C.", i % 50)}, {"moneda", "PEN"}, {"base", base},
          {"igv", igv}, {"total", total}};
}
std::string factura(long i, int mes) {
  pruebas::ComprobanteXml x;
  x.id = fmt::format("{}-{}", serie(mes), i + 1);
  x.emisor = proveedor(i);
  x.receptor = ruc;
  x.fecha = fmt::format("2024-{:02}-10", mes);
  x.base = "3.00", x.igv = "0.54", x.total = "3.54";
  x.lineas = std::vector<pruebas::LineaXml>(3, {"1.00", "0.18", "Cemento Andino x 42 kg", "1"});
  return x.texto();
}
// A PDF of `largo` bytes that does not compress.
std::string pdf(long i, std::size_t largo) {
  std::string cuerpo(largo - 16, '\0');
  std::uint32_t x = static_cast<std::uint32_t>(i) * 2'654'435'761u + 1;
  for (char& c : cuerpo) c = static_cast<char>((x = x * 1'664'525u + 1'013'904'223u) >> 24);
  return "%PDF-1.4\n" + cuerpo + "\n%%EOF\n";
}

std::size_t elementos(const std::string& xml) {
  std::size_t n = 0;
  for (std::size_t p = xml.find('<'); p != std::string::npos; p = xml.find('<', p + 1))
    if (p + 1 < xml.size() && xml[p + 1] != '/' && xml[p + 1] != '?' && xml[p + 1] != '!') ++n;
  return n;
}

// Resets the peak to what is resident now and answers that.
double reiniciar_pico() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return memoria_mib("VmRSS:");
}

}  // namespace

int main() {
  app::preparar_memoria();  // as the program's main does, before any thread: freed large blocks go back
  zulk::bench::nombre_programa = "bench_sustentos";
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const fs::path casa = zulk::bench::carpeta_temporal("sustentos");
  auto [o, servidor, pool] = zulk::bench::iniciar_con_esquema(casa);
  auto conexion = pool->tomar();
  if (!conexion) morir(db::mensaje_de_error(conexion.error()));
  zulk::bench::Sql sql{**conexion};
  // The first column of every row, one a line.
  auto superusuario = [&](const std::string& texto) {
    const db::Resultado r = sql(texto);
    std::string t;
    for (int i = 0; i < r.filas(); ++i) t += std::string(r.texto(i, 0)) + (i + 1 < r.filas() ? "\n" : "");
    return t;
  };
  zulk::bench::crear_administrador(*pool, "usuario0");
  zulk::bench::Equipo admin(casa / "equipo", o.puerto, pool, "usuario0");
  admin.ok("crear_empresa", {{"ruc", ruc}, {"nombre", "Bench"}, {"direccion", "Lima"}, {"moneda", "PEN"},
                             {"ejercicio", 2024}, {"origen", "base"}});
  auto sesion = admin.estado->pool_sesion.copiar();
  auto registrar = [&](int mes, long cuantos, auto&& de) {
    for (long desde = 0; desde < cuantos; desde += 1'000) {
      Json docs = Json::array();
      for (long i = desde; i < std::min(cuantos, desde + 1'000); ++i) docs.push_back(de(i));
      if (auto r = documentos::recibir_documentos(*sesion, comandos::Periodo{ruc, 2024, mes}, "Manual", docs, true,
                                                  comandos::Libro::RCE);
          !r)
        morir(r.error());
    }
  };
  auto de_mes = [](int mes) { return Json{{"ruc", ruc}, {"ejercicio", 2024}, {"mes", mes}}; };

  // One preview and its confirmation of `archivos`; every file must be stored.
  struct Ronda {
    double previa, confirmacion, pico_previa, pico;
    std::size_t filas, guardadas;
    std::string respuestas;  // checksum of both answers, each key's document id left out
  };
  // A key names its document by id, which differs in every run.
  auto sin_ids = [](Json filas) {
    for (auto& f : filas)
      if (f.contains("clave")) f["clave"] = f["clave"].get<std::string>().substr(37);
    return filas.dump();
  };
  auto importar = [&](int mes, const Json& archivos) {
    Ronda r{};
    // Both requests are built before the peak is taken: the page's copy is not the program's.
    Json previa = {{"periodo", de_mes(mes)}, {"archivos", archivos}, {"seleccion", nullptr}, {"destino", nullptr}};
    Json confirmacion = {{"periodo", de_mes(mes)}, {"archivos", archivos}, {"seleccion", Json::array()}, {"destino", nullptr}};
    const double antes = reiniciar_pico();
    auto t = Reloj::now();
    const Json filas = admin.ok("importar_sustentos", std::move(previa));
    r.previa = segundos(t);
    r.pico_previa = memoria_mib("VmHWM:") - antes;
    reiniciar_pico();
    for (const auto& f : filas) {
      if (!f.contains("clave")) morir("a file was refused: " + f.dump());
      confirmacion["seleccion"].push_back(f["clave"]);
    }
    t = Reloj::now();
    const Json guardadas = admin.ok("importar_sustentos", std::move(confirmacion));
    r.confirmacion = segundos(t);
    r.pico = std::max(r.pico_previa, memoria_mib("VmHWM:") - antes);
    r.filas = filas.size();
    r.guardadas = guardadas.size();
    r.respuestas = comun::sha256_hex(sin_ids(filas) + sin_ids(guardadas)).substr(0, 16);
    return r;
  };
  // xmlwf over the files, written out first: the floor of reading the same XML.
  auto xmlwf = [&](const std::vector<std::pair<std::string, std::string>>& xml) {
    const fs::path carpeta = casa / "xmlwf";
    fs::remove_all(carpeta);
    fs::create_directories(carpeta);
    std::string orden = "xmlwf";
    for (const auto& [n, bytes] : xml) {
      std::ofstream(carpeta / n, std::ios::binary) << bytes;
      orden += " " + (carpeta / n).string();
    }
    const auto t = Reloj::now();
    if (std::system((orden + " > " + (casa / "xmlwf.txt").string()).c_str()) != 0) morir("xmlwf failed");
    const double s = segundos(t);
    if (fs::file_size(casa / "xmlwf.txt") != 0) morir("xmlwf found a fault in the benchmark's XML");
    return s;
  };
  auto base64 = [](const std::string& nombre, const std::string& bytes) {
    return Json{{"nombre", nombre}, {"contenido", comun::a_base64(bytes)}};
  };

  fmt::print("Company from \"base\" ({} accounts), 2024; documents registered by hand (source Manual).\n",
             superusuario(fmt::format("SELECT count(*) FROM empresa_{}.plan_cuentas", ruc)));
  fmt::print("Peak memory: the program's process (dispatcher and command thread) above what it held before the\n"
             "request, which the driver had already built; the database server's is not counted.\n");
  fmt::print("| files | bytes | preview | confirmation | documents/s (both) | peak memory | xmlwf (XML only) | "
             "preview / xmlwf | confirmation / xmlwf | peak / largest file | peak of the preview | answers | stored |\n"
             "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---|\n");
  // The month's originals as stored, each under its document's key instead of its id.
  auto guardados = [&](int mes) {
    return superusuario(fmt::format(
        "SELECT md5(string_agg(concat_ws('|', d.clave::text, s.clase, s.nombre, s.huella, s.detalle::text), E'\\n' "
        "ORDER BY d.clave, s.clase)) FROM public.sustentos_documento s JOIN public.documentos_tributarios d "
        "ON d.id = s.documento WHERE d.mes = {}", mes)).substr(0, 16);
  };
  auto fila = [&](const std::string& que, std::size_t bytes, std::size_t mayor, const Ronda& r, long documentos,
                  double xmlwf_s, int mes) {
    fmt::print("| {} | {:.1f} MB | {:.3f} s | {:.3f} s | {:.0f} | {:.0f} MiB | {:.3f} s | {:.1f} | {:.1f} | {:.1f} | {:.0f} MiB | {} | {} |\n",
               que, bytes / 1e6, r.previa, r.confirmacion, documentos / (r.previa + r.confirmacion), r.pico, xmlwf_s,
               r.previa / xmlwf_s, r.confirmacion / xmlwf_s, r.pico * 1024 * 1024 / static_cast<double>(mayor),
               r.pico_previa, r.respuestas, guardados(mes));
  };

  // 500 loose invoices of March.
  registrar(3, por_mes, [](long i) { return documento(i, 3); });
  superusuario("ANALYZE public.documentos_tributarios");
  {
    std::vector<std::pair<std::string, std::string>> xml;
    Json archivos = Json::array();
    std::size_t bytes = 0;
    for (long i = 0; i < por_mes; ++i) {
      xml.emplace_back(nombre(i, 3, "xml"), factura(i, 3));
      archivos.push_back(base64(xml.back().first, xml.back().second));
      bytes += xml.back().second.size();
    }
    const Ronda r = importar(3, archivos);
    if (r.guardadas != static_cast<std::size_t>(por_mes)) morir("the invoices were not all stored");
    fila(fmt::format("{} XML invoices of 3 lines, loose", por_mes), bytes,
         std::ranges::max(xml, {}, [](const auto& x) { return x.second.size(); }).second.size(), r, por_mes,
         xmlwf(xml), 3);
  }

  // One XML of 8 MiB: 1,950 lines with long descriptions, and notes at the root up to the
  // element limit.
  {
    const long lineas = 1'950;
    registrar(4, 1, [&](long i) { return documento(i, 4, "1950.00", "351.00", "2301.00"); });
    pruebas::ComprobanteXml x;
    x.id = serie(4) + "-1", x.emisor = proveedor(0), x.receptor = ruc, x.fecha = "2024-04-10";
    x.base = "1950.00", x.igv = "351.00", x.total = "2301.00";
    std::string notas;
    for (int k = 0; k < 70'000; ++k) notas += "<cbc:Note>n</cbc:Note>";
    x.extra = notas;
    x.lineas = std::vector<pruebas::LineaXml>(lineas, {"1.00", "0.18", "", "1"});
    const std::size_t sin_texto = x.texto().size();
    const std::size_t largo = (8 * 1024 * 1024 - sin_texto) / lineas;
    for (auto& l : x.lineas) l.descripcion = std::string(largo, 'a');
    const std::string xml = x.texto();
    if (xml.size() > 8 * 1024 * 1024) morir("the large XML is over 8 MiB");
    const Ronda r = importar(4, Json::array({base64(nombre(0, 4, "xml"), xml)}));
    fila(fmt::format("1 XML of {} elements, {} lines", elementos(xml), lineas), xml.size(), xml.size(), r, 1,
         xmlwf({{nombre(0, 4, "xml"), xml}}), 4);
  }

  // One ZIP of 32 MiB: May's 250 invoices and a PDF of each, the intake's 500 files.
  {
    const long en_el_zip = archivos_por_pedido / 2;
    registrar(5, en_el_zip, [](long i) { return documento(i, 5); });
    superusuario("ANALYZE public.documentos_tributarios");
    std::vector<std::pair<std::string, std::string>> entradas, xml;
    for (long i = 0; i < en_el_zip; ++i) {
      xml.emplace_back(nombre(i, 5, "xml"), factura(i, 5));
      entradas.push_back(xml.back());
      entradas.emplace_back(nombre(i, 5, "pdf"), pdf(i, 128'000));
    }
    const std::string zip = pruebas::zip_de(entradas);
    if (zip.size() > 32 * 1024 * 1024) morir("the ZIP is over 32 MiB");
    const Ronda r = importar(5, Json::array({base64("mayo.zip", zip)}));
    if (r.guardadas != 2 * static_cast<std::size_t>(en_el_zip)) morir("the ZIP's files were not all stored");
    fila(fmt::format("1 ZIP of {} XML + {} PDF", en_el_zip, en_el_zip), zip.size(), zip.size(), r, en_el_zip,
         xmlwf(xml), 5);
    fmt::print("Load average (1, 5, 15 min): {}.\n", zulk::bench::carga_media());
  }

  // The tray of June: 5,000 documents, each with its XML and its PDF.
  registrar(6, en_la_bandeja, [](long i) { return documento(i, 6); });
  superusuario("ANALYZE public.documentos_tributarios");
  {
    const auto t = Reloj::now();
    Json archivos = Json::array();
    for (long i = 0; i < en_la_bandeja; ++i) {
      archivos.push_back(base64(nombre(i, 6, "xml"), factura(i, 6)));
      archivos.push_back(base64(nombre(i, 6, "pdf"), pdf(i, 20'000)));
      if (archivos.size() == archivos_por_pedido || i + 1 == en_la_bandeja) {
        importar(6, archivos);
        archivos = Json::array();
      }
    }
    superusuario("ANALYZE public.sustentos_documento");
    fmt::print("\nJune: {} documents and {} originals stored in {:.1f} s ({} files a request); tables analysed.\n",
               en_la_bandeja, superusuario("SELECT count(*) FROM public.sustentos_documento s JOIN "
                                           "public.documentos_tributarios d ON d.id = s.documento WHERE d.mes = 6"),
               segundos(t), archivos_por_pedido);
  }
  std::size_t tamano = 0;
  const double bandeja = zulk::bench::milisegundos([&] {
    auto r = admin.llamar("listar_documentos", {{"periodo", de_mes(6)}, {"libro", "RCE"}});
    if (!r.ok) morir("listar_documentos: " + r.valor);
    tamano = r.valor.size();
  });
  fmt::print("listar_documentos of June ({} documents, 2 originals each): {:.0f} ms (median of 5), {:.1f} MB of JSON.\n",
             en_la_bandeja, bandeja, tamano / 1e6);
  const std::string uno = superusuario("SELECT id FROM public.documentos_tributarios WHERE mes = 6 LIMIT 1");
  const std::string plan = superusuario(fmt::format(
      "EXPLAIN (COSTS OFF) SELECT s.clase, s.detalle, s.nombre, s.huella, s.creado FROM public.sustentos_documento s "
      "LEFT JOIN public.usuarios_sistema u ON u.id = s.usuario WHERE s.documento = '{}'",
      uno));
  fmt::print("The tray's lookup of one document's originals:\n{}\n", plan);
  if (plan.find("Index") == std::string::npos) morir("the originals' lookup uses no index");

  servidor.reset();
  fs::remove_all(casa);
}
