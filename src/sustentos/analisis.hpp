// The analysis of one supporting file: what it is (an XML voucher, a CDR or a PDF), which tax
// document of the month it supports, and how well it agrees with it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sustentos/adjuntos.hpp"
#include "sustentos/ubl.hpp"

namespace zulk::sustentos {

struct Contexto {
  std::string ruc;
  std::string moneda_empresa;
  const std::map<std::string, nlohmann::json>* indice = nullptr;  // document key to index entry
  std::optional<std::string> destino;  // a document id, for a file attached from its sheet
};

struct Analisis {
  const nlohmann::json* documento = nullptr;  // the matched index entry
  std::string clase;                          // "XML", "CDR" or "PDF"
  nlohmann::json detalle;                     // at least estado and motivo
};

Lectura<Analisis> analizar_sustento(const Contexto& contexto, const Adjunto& adjunto);

// The key of a name "RUC-tipo-serie-número.ext" (or "R-…" for a CDR); nothing for another name.
std::optional<std::string> clave_de_nombre(std::string_view nombre);

}  // namespace zulk::sustentos
