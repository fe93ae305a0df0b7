// The readers of SIRE proposal files: decoding, lines, the row rules of each register, ZIP
// entries through libzip read only up to what the limits still allow.
#include "sire/archivo.hpp"

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <charconv>
#include <memory>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "comun/ascii.hpp"
#include "comun/base64.hpp"
#include "comun/utf8.hpp"
#include "comun/windows1252.hpp"

namespace zulk::sire {

namespace {

using Campos = std::vector<std::string_view>;

std::unexpected<std::string> fallo(std::string texto) { return std::unexpected(std::move(texto)); }

bool alfanumerico(char c) { return comun::es_digito(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool mayuscula(char c) { return c >= 'A' && c <= 'Z'; }

bool solo_alfanumericos(std::string_view s, std::size_t minimo, std::size_t maximo) {
  return s.size() >= minimo && s.size() <= maximo && std::all_of(s.begin(), s.end(), alfanumerico);
}
bool moneda(std::string_view s) { return s.size() == 3 && std::all_of(s.begin(), s.end(), mayuscula); }

std::string_view campo(const Campos& c, std::size_t i) { return i < c.size() ? c[i] : std::string_view(); }

// The text as UTF-8, whatever it was written in; never fails.
std::string decodificar(std::string_view b) {
  std::string texto;
  if (comun::es_utf8(b)) texto.assign(b);
  else if (b.starts_with("\xEF\xBB\xBF")) texto = comun::utf8_con_reemplazo(b.substr(3));
  else if (b.starts_with("\xFF\xFE")) texto = comun::de_utf16(b.substr(2), true);
  else if (b.starts_with("\xFE\xFF")) texto = comun::de_utf16(b.substr(2), false);
  else texto = comun::de_windows1252(b);
  std::size_t marcas = 0;
  while (texto.compare(marcas, 3, "\xEF\xBB\xBF") == 0) marcas += 3;
  texto.erase(0, marcas);
  return texto;
}

bool en_blanco(std::string_view linea) {
  return linea.find_first_not_of(" \t\r\v\f") == std::string_view::npos;
}

Campos partir(std::string_view linea) {
  Campos campos;
  for (;;) {
    const std::size_t p = linea.find('|');
    campos.push_back(linea.substr(0, p));
    if (p == std::string_view::npos) break;
    linea.remove_prefix(p + 1);
  }
  return campos;
}

// Where a row keeps its currency reveals the register it was written for.
bool de_otro_registro(const Campos& c, Libro libro) {
  if (libro == Libro::RVIE) return moneda(campo(c, 25)) && !moneda(campo(c, 26));
  return c.size() > 26 && moneda(campo(c, 26)) && !moneda(campo(c, 25));
}

// A refused row that stands for a range of vouchers: a number and a different final number.
bool es_rango(const Campos& c, Libro libro) {
  const bool rce = libro == Libro::RCE;
  if (c.size() < (rce ? 27u : 28u)) return false;
  const std::string_view numero = c[rce ? 9 : 8], final = c[rce ? 10 : 9];
  return comun::solo_digitos(numero, 1, 20) && comun::solo_digitos(final, 1, 20) &&
         final.find_first_not_of('0') != std::string_view::npos && numero != final;
}

std::string relleno_tipo(std::string_view tipo) { return tipo.size() == 1 ? "0" + std::string(tipo) : std::string(tipo); }

// "AAAA-MM-DD" to "AAAAMM", to compare with a period text.
std::string mes_de(std::string_view fecha) { return std::string(fecha.substr(0, 4)) + std::string(fecha.substr(5, 2)); }

std::expected<std::string, std::string> importe(std::string_view texto) {
  auto c = leer_importe_sire(texto);
  if (!c) return std::unexpected(c.error());
  return texto_importe(*c);
}

Json lista(const Campos& c) {
  Json a = Json::array();
  for (const auto& v : c) a.push_back(std::string(v));
  return a;
}

std::expected<Json, std::string> fila_compra(const Campos& c, std::string_view periodo, std::string_view ticket) {
  if (c.size() <= 26) return fallo("registro incompleto");
  const std::string_view tipo = c[6];
  if (tipo == "91" || tipo == "97" || tipo == "98") return fallo("no domiciliado: revisar en el registro separado antes de continuar");
  const bool aduana = tipo == "50" || tipo == "51" || tipo == "52" || tipo == "53" || tipo == "54";
  bool sin_ruc = false;
  if (aduana) {
    const std::string_view anio = c[8], numero = c[9];
    constexpr const char* revisa = "revisa código de aduana, año y número de la declaración";
    if (!comun::solo_digitos(c[7], 3, 3) || !comun::solo_digitos(anio, 4, 4) || anio < "1982") return fallo(revisa);
    if (periodo.size() < 4) return fallo("período inválido");
    if (periodo.substr(0, 4) < anio || !comun::solo_digitos(numero, 1, numero.size()) ||
        numero.find_first_not_of('0') == std::string_view::npos)
      return fallo(revisa);
    sin_ruc = c[11] == "0" && solo_alfanumericos(c[12], 1, 15);
  }
  if ((!sin_ruc && (c[11] != "6" || !comun::solo_digitos(c[12], 11, 11))) || c[13].empty())
    return fallo("proveedor sin RUC de 11 dígitos o sin nombre");
  if (!comun::solo_digitos(tipo, 1, 2) || !(c[10].empty() || c[10] == "0") ||
      (!aduana && !(c[8].empty() || c[8] == "0")))
    return fallo("tipo, rango o documento aduanero que requiere revisión");
  if (!solo_alfanumericos(c[7], 1, 20) || !solo_alfanumericos(c[9], 1, 20)) return fallo("serie o número no admitido");
  auto emision = leer_fecha_sire(c[4]);
  if (!emision) return std::unexpected(emision.error());
  if (mes_de(*emision) > periodo) return fallo("emisión posterior al período");
  std::string vencimiento;
  if (!c[5].empty()) {
    auto v = leer_fecha_sire(c[5]);
    if (!v) return std::unexpected(v.error());
    vencimiento = *v;
    if (aduana && mes_de(vencimiento) > periodo) return fallo("revisa la fecha de pago de aduana");
  }
  std::int64_t centimos[11];
  for (std::size_t i = 0; i < 11; ++i) {
    auto v = leer_importe_sire(c[14 + i]);
    if (!v) return std::unexpected(v.error());
    centimos[i] = *v;
  }
  if (c[24].empty() || !moneda(c[25])) return fallo("total o moneda no válidos");
  Json d = {{"car", std::string(c[3])},
            {"fechaDocumento", *emision},
            {"vencimiento", vencimiento},
            {"tipoDocumento", relleno_tipo(tipo)},
            {"serieDocumento", std::string(c[7])},
            {"referencia", std::string(c[9])},
            {"rucTercero", sin_ruc ? std::string() : std::string(c[12])},
            {"razonSocial", std::string(c[13])},
            {"base", texto_importe(centimos[0] + centimos[2] + centimos[4])},
            {"igv", texto_importe(centimos[1] + centimos[3] + centimos[5])},
            {"noGravado", texto_importe(centimos[6])},
            {"isc", texto_importe(centimos[7])},
            {"icbper", texto_importe(centimos[8])},
            {"otros", texto_importe(centimos[9])},
            {"total", texto_importe(centimos[10])},
            {"moneda", std::string(c[25])},
            {"tipoCambio", std::string(c[26])},
            {"ticket", std::string(ticket)},
            {"camposRce", lista(c)}};
  if (aduana) {
    d["anioDam"] = std::string(c[8]);
    d["tipoIdentidad"] = std::string(c[11]);
    d["identidad"] = std::string(c[12]);
  }
  return d;
}

std::expected<Json, std::string> fila_venta(const Campos& c, std::string_view ticket) {
  if (c.size() < 28) return fallo("registro de venta incompleto");
  if (!comun::solo_digitos(c[6], 1, 2) || !solo_alfanumericos(c[7], 1, 20) || !solo_alfanumericos(c[8], 1, 20))
    return fallo("tipo, serie o número no admitido");
  if (!c[9].empty() && c[9] != "0" && c[9] != c[8]) return fallo("rango de comprobantes, revisar por separado");
  if ((c[10] == "1" && !comun::solo_digitos(c[11], 8, 8)) || (c[10] == "6" && !comun::solo_digitos(c[11], 11, 11)))
    return fallo("identificación del cliente inválida");
  auto emision = leer_fecha_sire(c[4]);
  if (!emision) return std::unexpected(emision.error());
  if (mes_de(*emision) > c[2]) return fallo("emisión posterior al período");
  std::string vencimiento;
  if (!c[5].empty()) {
    auto v = leer_fecha_sire(c[5]);
    if (!v) return std::unexpected(v.error());
    vencimiento = *v;
  }
  if (c[25].empty() || !moneda(c[26])) return fallo("total o moneda no válidos");
  static constexpr const char* claves[] = {"exportacion", "base",  "descuentoBase", "igv",    "descuentoIgv",
                                           "exonerado",   "inafecto", "isc",        "baseIvap", "ivap",
                                           "icbper",      "otros", "total"};
  Json d = {{"car", std::string(c[3])},
            {"fechaDocumento", *emision},
            {"vencimiento", vencimiento},
            {"tipoDocumento", relleno_tipo(c[6])},
            {"serieDocumento", std::string(c[7])},
            {"referencia", std::string(c[8])},
            {"tipoIdentidad", std::string(c[10])},
            {"identidad", std::string(c[11])},
            {"rucTercero", c[10] == "6" ? std::string(c[11]) : std::string()},
            {"razonSocial", c[12].empty() ? std::string("Cliente sin nombre informado") : std::string(c[12])},
            {"moneda", std::string(c[26])},
            {"tipoCambio", std::string(c[27])},
            {"ticket", std::string(ticket)},
            {"camposRvie", lista(c)}};
  for (std::size_t i = 0; i < std::size(claves); ++i) {
    auto v = importe(c[13 + i]);
    if (!v) return std::unexpected(v.error());
    d[claves[i]] = *v;
  }
  return d;
}

struct Zip {
  zip_t* z = nullptr;
  Zip() = default;
  Zip(Zip&& otro) noexcept : z(std::exchange(otro.z, nullptr)) {}
  Zip& operator=(Zip&&) = delete;
  ~Zip() {
    if (z) zip_discard(z);
  }
};
struct EntradaZip {
  zip_file_t* f = nullptr;
  ~EntradaZip() {
    if (f) zip_fclose(f);
  }
};

}  // namespace

std::expected<std::string, std::string> leer_fecha_sire(std::string_view t) {
  auto numero = [](std::string_view s, std::size_t minimo, std::size_t maximo) -> std::optional<int> {
    if (!comun::solo_digitos(s, minimo, maximo)) return std::nullopt;
    int n = 0;
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
  };
  auto partes = [&](char sep) {
    std::vector<std::string_view> p;
    std::string_view resto = t;
    for (std::size_t i; (i = resto.find(sep)) != std::string_view::npos; resto.remove_prefix(i + 1))
      p.push_back(resto.substr(0, i));
    p.push_back(resto);
    return p;
  };
  std::optional<int> d, m, a;
  if (auto p = partes('/'); p.size() == 3) {
    d = numero(p[0], 1, 2), m = numero(p[1], 1, 2), a = numero(p[2], 4, 4);
  }
  if (!(d && m && a))
    if (auto p = partes('-'); p.size() == 3) a = numero(p[0], 4, 4), m = numero(p[1], 1, 2), d = numero(p[2], 1, 2);
  if (!(d && m && a)) return fallo("fecha inválida");
  const std::chrono::year_month_day fecha{std::chrono::year(*a), std::chrono::month(static_cast<unsigned>(*m)),
                                          std::chrono::day(static_cast<unsigned>(*d))};
  if (!fecha.ok()) return fallo("fecha inválida");
  return fmt::format("{:04}-{:02}-{:02}", *a, *m, *d);
}

std::expected<std::int64_t, std::string> leer_importe_sire(std::string_view t) {
  if (t.empty()) return 0;
  const bool negativo = t.front() == '-';
  if (negativo) t.remove_prefix(1);
  const std::size_t punto = t.find('.');
  const std::string_view entero = t.substr(0, punto);
  const std::string_view decimales = punto == std::string_view::npos ? std::string_view() : t.substr(punto + 1);
  if (!comun::solo_digitos(entero, 1, 14) || !comun::solo_digitos(decimales, 0, 2)) return fallo("importe inválido");
  std::int64_t e = 0, d = 0;
  std::from_chars(entero.data(), entero.data() + entero.size(), e);
  if (!decimales.empty()) std::from_chars(decimales.data(), decimales.data() + decimales.size(), d);
  if (decimales.size() == 1) d *= 10;
  const std::int64_t v = e * 100 + d;
  return negativo ? -v : v;
}

std::string texto_importe(std::int64_t centimos) {
  const std::uint64_t abs = centimos < 0 ? 0 - static_cast<std::uint64_t>(centimos) : static_cast<std::uint64_t>(centimos);
  return fmt::format("{}{}.{:02}", centimos < 0 ? "-" : "", abs / 100, abs % 100);
}

std::expected<Json, std::string> leer_fila_sire(const Campos& campos, std::string_view periodo, std::string_view ticket,
                                                Libro libro) {
  return libro == Libro::RCE ? fila_compra(campos, periodo, ticket) : fila_venta(campos, ticket);
}

namespace {

// What one line of a proposal gives: nothing (blank, or the heading), a document, an
// observation (with its fields when it stands for a range) or the message that ends the reading.
struct Linea {
  enum class Tipo { nada, documento, observacion, fallo } tipo = Tipo::nada;
  Json documento;
  std::string texto;
  std::vector<std::string> rango;
};

Linea fallo_de_linea(std::string texto) { return {Linea::Tipo::fallo, {}, std::move(texto), {}}; }

Linea leer_linea(std::string_view linea, std::size_t numero, std::string_view ruc, std::string_view periodo,
                 std::string_view ticket, Libro libro) {
  if (en_blanco(linea)) return {};
  if (linea.size() > maximo_linea || linea.find('\0') != std::string_view::npos)
    return fallo_de_linea("Línea de SIRE no válida");
  const Campos c = partir(linea);
  if (c.size() > 26 && comun::minusculas(c[0]) == "ruc") return {};
  if (c.size() < 4) return fallo_de_linea("Formato inesperado. Se esperaba el TXT de SIRE separado por |");
  if (c[0] != ruc || c[2] != periodo)
    return fallo_de_linea(fmt::format("La fila {} no corresponde al RUC y período seleccionados", numero));
  if (ticket.empty()) {
    if (de_otro_registro(c, libro))
      return fallo_de_linea(
          fmt::format("La fila {} corresponde a otro registro. Revisa si seleccionaste compras o ventas.", numero));
    if (c[3].empty())
      return fallo_de_linea(fmt::format(
          "La fila {} no tiene CAR. Carga la propuesta original de SUNAT, no el archivo de reemplazo.", numero));
  }
  auto documento = leer_fila_sire(c, periodo, ticket, libro);
  if (documento) return {Linea::Tipo::documento, std::move(*documento), {}, {}};
  Linea l{Linea::Tipo::observacion, {},
          fmt::format("Fila {} · {}-{} · {}", numero, campo(c, 7), campo(c, libro == Libro::RCE ? 9 : 8),
                      documento.error()),
          {}};
  if (es_rango(c, libro)) l.rango.assign(c.begin(), c.end());
  return l;
}

// The lines of a text in order, numbered from `primera`; a line's CR goes only before its LF.
std::vector<Linea> leer_lineas(std::string_view resto, std::size_t primera, std::string_view ruc,
                               std::string_view periodo, std::string_view ticket, Libro libro) {
  std::vector<Linea> lineas;
  for (std::size_t numero = primera; !resto.empty(); ++numero) {
    const std::size_t fin = resto.find('\n');
    std::string_view linea = resto.substr(0, fin);
    resto.remove_prefix(fin == std::string_view::npos ? resto.size() : fin + 1);
    if (fin != std::string_view::npos && linea.ends_with('\r')) linea.remove_suffix(1);
    lineas.push_back(leer_linea(linea, numero, ruc, periodo, ticket, libro));
    if (lineas.back().tipo == Linea::Tipo::fallo) break;
  }
  return lineas;
}

}  // namespace

std::expected<void, std::string> leer_txt_propuesta(Propuesta& p, std::string_view txt, std::string_view ruc,
                                                    std::string_view periodo, std::string_view ticket, Libro libro) {
  p.bytes_leidos += txt.size();
  if (p.bytes_leidos > maximo_texto) return fallo("La propuesta supera los 48 MB descomprimidos");
  const std::string texto = decodificar(txt);
  // A large text is read in slices at once, each cut after a line's end; the slices' lines are
  // then taken in order, so the limit and the first failing line are those of one pass.
  const std::size_t tramos = texto.size() < (1u << 20) ? 1 : 4;
  std::vector<std::string_view> cortes;
  std::vector<std::size_t> primeras;
  std::size_t desde = 0, numero = 1;
  for (std::size_t t = 1; t <= tramos; ++t) {
    std::size_t hasta = texto.size();
    if (t < tramos)
      if (const std::size_t fin = texto.find('\n', std::max(desde, texto.size() * t / tramos)); fin != std::string::npos)
        hasta = fin + 1;
    cortes.emplace_back(texto.data() + desde, hasta - desde);
    primeras.push_back(numero);
    numero += static_cast<std::size_t>(std::count(cortes.back().begin(), cortes.back().end(), '\n'));
    desde = hasta;
  }
  std::vector<std::vector<Linea>> leidas(cortes.size());
  {
    std::vector<std::jthread> hilos;
    for (std::size_t t = 1; t < cortes.size(); ++t)
      hilos.emplace_back([&, t] { leidas[t] = leer_lineas(cortes[t], primeras[t], ruc, periodo, ticket, libro); });
    leidas[0] = leer_lineas(cortes[0], primeras[0], ruc, periodo, ticket, libro);
  }
  for (auto& tramo : leidas)
    for (auto& l : tramo) {
      if (l.tipo == Linea::Tipo::nada) continue;
      if (l.tipo == Linea::Tipo::fallo) return fallo(std::move(l.texto));
      if (p.documentos.size() + p.observaciones.size() >= maximo_filas) return fallo("La propuesta supera las 50 000 filas");
      if (l.tipo == Linea::Tipo::documento) {
        p.documentos.push_back(std::move(l.documento));
        continue;
      }
      p.observaciones.push_back(std::move(l.texto));
      if (!l.rango.empty()) p.rangos.push_back(std::move(l.rango));
    }
  return {};
}

namespace {

Zip abrir_zip(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* fuente = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  Zip zip;
  if (fuente) {
    zip.z = zip_open_from_source(fuente, ZIP_RDONLY, &error);
    if (!zip.z) zip_source_free(fuente);
  }
  zip_error_fini(&error);
  return zip;
}

}  // namespace

std::optional<std::vector<std::string>> nombres_en_zip(std::string_view bytes) {
  Zip zip = abrir_zip(bytes);
  if (!zip.z) return std::nullopt;
  const zip_int64_t entradas = zip_get_num_entries(zip.z, 0);
  if (entradas < 0) return std::nullopt;
  std::vector<std::string> nombres;
  for (zip_int64_t i = 0; i < entradas; ++i) {
    const char* nombre = zip_get_name(zip.z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!nombre) return std::nullopt;
    nombres.emplace_back(nombre);
  }
  return nombres;
}

std::expected<void, std::string> leer_zip_propuesta(Propuesta& p, std::string_view bytes, std::string_view ruc,
                                                    std::string_view periodo, std::string_view ticket, Libro libro) {
  Zip zip = abrir_zip(bytes);
  if (!zip.z) return fallo("SIRE no devolvió un ZIP válido");
  const zip_int64_t entradas = zip_get_num_entries(zip.z, 0);
  if (entradas < 0) return fallo("SIRE no devolvió un ZIP válido");
  if (static_cast<std::uint64_t>(entradas) > maximo_entradas_zip) return fallo("Demasiados archivos en el ZIP de SIRE");
  bool con_txt = false;
  std::string contenido;
  for (zip_int64_t i = 0; i < entradas; ++i) {
    EntradaZip entrada;
    entrada.f = zip_fopen_index(zip.z, static_cast<zip_uint64_t>(i), 0);
    const char* nombre = zip_get_name(zip.z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!entrada.f || !nombre) return fallo("Archivo de SIRE ilegible");
    // Names are only compared, never used as paths.
    const std::string_view n(nombre);
    if (n.ends_with('/') || n.ends_with('\\')) continue;
    if (n.size() < 4 || !comun::minusculas(n).ends_with(".txt")) return fallo("Contenido inesperado en el ZIP de SIRE");
    // Never more than what reaches the limit, so a small archive is never inflated whole.
    const std::uint64_t permitido = maximo_texto + 1 - std::min(p.bytes_leidos, maximo_texto + 1);
    contenido.clear();
    char bloque[65536];
    while (contenido.size() < permitido) {
      const auto pedir = std::min<std::uint64_t>(sizeof bloque, permitido - contenido.size());
      const zip_int64_t leidos = zip_fread(entrada.f, bloque, pedir);
      if (leidos < 0) return fallo("El TXT de SIRE está dañado");
      if (leidos == 0) break;
      contenido.append(bloque, static_cast<std::size_t>(leidos));
    }
    con_txt = true;
    if (auto r = leer_txt_propuesta(p, contenido, ruc, periodo, ticket, libro); !r) return r;
  }
  if (!con_txt) return fallo("No se encontró el TXT de la propuesta");
  return {};
}

std::expected<Propuesta, std::string> leer_propuesta_subida(const Periodo& periodo, Libro libro,
                                                           std::string_view contenido) {
  if (contenido.size() > maximo_base64) return fallo("La propuesta supera 24 MB");
  auto bytes = comun::de_base64(contenido);
  if (!bytes) return fallo("Archivo ilegible");
  const std::string mes = comun::aaaamm(periodo.ejercicio, periodo.mes);
  Propuesta p;
  auto r = bytes->size() >= 2 && bytes->starts_with("PK") ? leer_zip_propuesta(p, *bytes, periodo.ruc, mes, "", libro)
                                                          : leer_txt_propuesta(p, *bytes, periodo.ruc, mes, "", libro);
  if (!r) return std::unexpected(std::move(r.error()));
  if (p.documentos.empty() && p.rangos.empty())
    return fallo("Sin comprobantes reconocidos. Comprueba el registro y usa el TXT o ZIP de la propuesta de SUNAT.");
  return p;
}

}  // namespace zulk::sire
