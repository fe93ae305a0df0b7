// SIRE proposal and register files (pipe-separated TXT, alone or in ZIP files) read into a
// Propuesta: functions of the bytes alone, within hard limits.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comandos/registros.hpp"

namespace zulk::sire {

using comandos::Json;
using comandos::Libro;
using comandos::Periodo;
using comandos::Propuesta;

inline constexpr std::size_t maximo_base64 = 33'554'432;
inline constexpr std::size_t maximo_entradas_zip = 128;
inline constexpr std::uint64_t maximo_texto = 50'331'648;  // 48 MiB over all files of one proposal
inline constexpr std::size_t maximo_linea = 16'384;
inline constexpr std::size_t maximo_filas = 50'000;       // documents and observations together

// A file uploaded from the page as standard base64, read with a fresh Propuesta.
std::expected<Propuesta, std::string> leer_propuesta_subida(const Periodo& periodo, Libro libro,
                                                           std::string_view contenido);

// Every TXT entry of the ZIP into `propuesta`. `periodo` is AAAAMM; `ticket` is empty for a
// file the user supplied. A failure leaves what was added before it: callers drop it all.
std::expected<void, std::string> leer_zip_propuesta(Propuesta& propuesta, std::string_view zip, std::string_view ruc,
                                                    std::string_view periodo, std::string_view ticket, Libro libro);
std::expected<void, std::string> leer_txt_propuesta(Propuesta& propuesta, std::string_view txt, std::string_view ruc,
                                                    std::string_view periodo, std::string_view ticket, Libro libro);

// The entries' names as stored, folders included; nothing when the bytes do not open as a ZIP.
std::optional<std::vector<std::string>> nombres_en_zip(std::string_view zip);

// One row's document object, or the message that becomes its observation.
std::expected<Json, std::string> leer_fila_sire(const std::vector<std::string_view>& campos, std::string_view periodo,
                                                std::string_view ticket, Libro libro);

// "DD/MM/AAAA" or "AAAA-MM-DD" (day and month of one or two digits) to "AAAA-MM-DD".
std::expected<std::string, std::string> leer_fecha_sire(std::string_view texto);
// An optional "-", 1 to 14 integer digits, optionally "." and up to 2 decimals; in cents.
std::expected<std::int64_t, std::string> leer_importe_sire(std::string_view texto);
std::string texto_importe(std::int64_t centimos);

}  // namespace zulk::sire
