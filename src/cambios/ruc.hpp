// Taxpayer names from the two public RUC services: the answer record `Ficha`, its checks and
// one service's request.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zulk::cambios {

// One service's answer. Each field may come under any of its keys, but only once.
struct Ficha {
  std::string ruc;
  std::string nombre;
  std::optional<std::string> direccion;
};

struct DatosRuc {
  std::string nombre;
  std::string direccion;
};

// The JSON object of an answer; nothing when it is not a valid record.
std::optional<Ficha> leer_ficha(std::string_view cuerpo);

// The record's name and address for the RUC asked for, trimmed; an address "-" is none.
std::expected<DatosRuc, std::string> validar_ficha_ruc(const Ficha& ficha, std::string_view ruc);

// A GET of `url` with the 8-second limit and the 64-KiB cap; the service's message on failure.
std::expected<DatosRuc, std::string> consultar_servicio_ruc(const std::string& url, std::string_view ruc);

// The addresses of the first and second service for a RUC, from ZULK_RUC_1 and ZULK_RUC_2;
// empty when the setting is not given.
std::string url_servicio_ruc(int servicio, std::string_view ruc);

}  // namespace zulk::cambios
