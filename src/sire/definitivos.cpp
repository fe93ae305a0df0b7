// The steps of the check of archived SIRE files, in the order their messages come.
#include "sire/definitivos.hpp"

#include <algorithm>
#include <charconv>

#include "comun/ascii.hpp"
#include "comun/base64.hpp"
#include "sire/archivo.hpp"
#include "sire/nombres.hpp"

namespace zulk::sire {

namespace {

std::unexpected<std::string> fallo(std::string texto) { return std::unexpected(std::move(texto)); }

bool es_propuesta(std::string_view nombre) {
  return nombre.find("PROPUESTA") != std::string_view::npos || nombre.find("PRELIMINAR") != std::string_view::npos ||
         nombre.find("EXP2.") != std::string_view::npos;
}

// A name of SIRE's own form: "LE", 31 digits and the extension.
bool nombre_sire(std::string_view mayus) {
  return mayus.size() == 37 && mayus.starts_with("LE") && comun::solo_digitos(mayus.substr(2, 31), 1);
}

// An uploaded ZIP holds the generated register whose name it carries.
std::expected<void, std::string> revisar_zip(std::string_view bytes, std::string_view nombre_zip) {
  auto nombres = nombres_en_zip(bytes);
  if (!nombres) return fallo("El ZIP de SIRE no es válido");
  const std::string_view base = nombre_zip.substr(0, nombre_zip.size() - 4);
  for (const auto& n : *nombres) {
    if (n.ends_with('/') || n.ends_with('\\')) continue;
    const std::string mayus = comun::mayusculas(n);
    if (es_propuesta(mayus)) return fallo("El ZIP contiene una propuesta o preliminar en lugar del registro generado");
    if (mayus.starts_with("LE") && mayus.ends_with(".TXT") &&
        (mayus.size() != 37 || base.size() != 33 || mayus.compare(0, 33, base) != 0))
      return fallo("El nombre del TXT no coincide con el ZIP del registro seleccionado");
  }
  return {};
}

}  // namespace

std::optional<std::int64_t> numero_de_version(std::string_view texto) {
  std::string_view cifras = texto;
  if (!cifras.empty() && (cifras[0] == '+' || cifras[0] == '-')) cifras.remove_prefix(1);
  if (!comun::solo_digitos(cifras, 1)) return std::nullopt;
  if (!texto.empty() && texto[0] == '+') texto.remove_prefix(1);
  std::int64_t n = 0;
  const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), n);
  if (error != std::errc() || fin != texto.data() + texto.size()) return std::nullopt;
  return n;
}

std::expected<std::optional<comandos::Propuesta>, std::string> leer_archivo_control(
    const comandos::Consulta& consulta, std::string_view ruc, const std::vector<comandos::Parte>& partes,
    bool estricto) {
  if (auto r = nombre_registro_sire(consulta, ruc); !r) return std::unexpected(std::move(r.error()));
  std::size_t total = 0;
  for (const auto& p : partes) total += p.contenido.size();
  if (partes.empty() || partes.size() > maximo_partes || total > maximo_base64_partes)
    return fallo("El archivo está vacío o supera 24 MB");

  comandos::Propuesta registro;
  std::optional<bool> movimiento;
  for (const auto& parte : partes) {
    auto bytes = comun::de_base64(parte.contenido);
    if (!bytes) return fallo("No se pudo leer el archivo");
    if (consulta.constancia) {
      if (partes.size() == 1 && parte.nombre == *consulta.constancia && bytes->size() > 4 &&
          bytes->starts_with("%PDF-") && bytes->find("%%EOF") != std::string::npos)
        return std::nullopt;
      return fallo("No se recibió un PDF de constancia válido");
    }
    const std::string nombre = comun::mayusculas(parte.nombre);
    // Downloaded parts are named by SUNAT; only names of its own form are held to the rule.
    if (estricto || nombre_sire(nombre)) {
      auto indicador = revisar_nombre_sire(consulta, ruc, parte.nombre);
      if (!indicador) return std::unexpected(std::move(indicador.error()));
      movimiento = *indicador;
    }
    const bool zip = nombre.ends_with(".ZIP");
    if (!(zip || nombre.ends_with(".TXT")) || es_propuesta(nombre))
      return fallo("Usa el registro generado en SIRE, no la propuesta o el preliminar");
    if (bytes->size() >= 2 ? bytes->starts_with("PK") != zip : zip)
      return fallo("La extensión del archivo no coincide con el contenido");
    if (zip && estricto)
      if (auto r = revisar_zip(*bytes, nombre); !r) return std::unexpected(std::move(r.error()));
    // An empty ticket: a row without CAR or of the other register is refused, as in any upload.
    auto leido = zip ? leer_zip_propuesta(registro, *bytes, ruc, consulta.mes, "", consulta.libro)
                     : leer_txt_propuesta(registro, *bytes, ruc, consulta.mes, "", consulta.libro);
    if (!leido) return std::unexpected(std::move(leido.error()));
  }
  const bool con_filas = !registro.documentos.empty() || !registro.observaciones.empty();
  if (con_filas ? movimiento == false : movimiento != false)
    return fallo("El indicador de movimiento no corresponde al contenido del registro");
  return registro;
}

}  // namespace zulk::sire
