// Builds DBF tables as MasterCont writes them (version 0x30, Windows-1252 mark, the 263-byte
// backlink after the descriptors), with knobs for every header fault the reader must refuse.
// Values are raw bytes: a test writes Windows-1252 itself ("\xD1" for Ñ).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zulk::pruebas {

struct CampoDbf {
  std::string nombre{};
  char tipo = 'C';
  std::uint8_t largo = 10;
};

struct FilaDbf {
  std::vector<std::string> valores{};  // one per field, padded to its length
  bool borrada = false;
  std::optional<char> marca{};  // the deletion flag itself, for unknown marks
};

struct TablaDbfPrueba {
  TablaDbfPrueba() = default;
  explicit TablaDbfPrueba(std::vector<CampoDbf> c) : campos(std::move(c)) {}

  std::vector<CampoDbf> campos{};
  std::vector<FilaDbf> filas{};

  std::uint8_t version = 0x30;
  std::uint8_t marca_pagina = 0x03;
  std::optional<std::uint32_t> cantidad{};  // the header's record count instead of the real one
  std::optional<std::uint16_t> cabecera{};  // header length
  std::optional<std::uint16_t> ancho{};     // record length
  bool sin_terminador = false;            // no 0x0D after the descriptors
  bool sin_fin = false;                   // no 0x1A after the records

  void fila(std::vector<std::string> valores, bool borrada = false) { filas.push_back({std::move(valores), borrada, {}}); }

  std::uint16_t ancho_real() const {
    unsigned a = 1;
    for (const auto& c : campos) a += c.largo;
    return static_cast<std::uint16_t>(a);
  }
  std::uint16_t cabecera_real() const {
    return static_cast<std::uint16_t>(32 + 32 * campos.size() + (sin_terminador ? 0 : 1) + 263);
  }

  // The field's bytes: numbers right-aligned, everything else left-aligned, cut to the length.
  static std::string relleno(const CampoDbf& c, std::string v) {
    if (v.size() > c.largo) v.resize(c.largo);
    const std::string blancos(c.largo - v.size(), ' ');
    return c.tipo == 'N' ? blancos + v : v + blancos;
  }

  std::string registro(const FilaDbf& f) const {
    std::string r(1, f.marca ? *f.marca : (f.borrada ? '*' : ' '));
    for (std::size_t i = 0; i < campos.size(); ++i) r += relleno(campos[i], i < f.valores.size() ? f.valores[i] : "");
    return r;
  }

  std::string encabezado() const {
    std::string h(32, '\0');
    const auto u16 = [&](std::size_t i, std::uint16_t v) {
      h[i] = static_cast<char>(v & 0xFF);
      h[i + 1] = static_cast<char>(v >> 8);
    };
    const std::uint32_t n = cantidad.value_or(static_cast<std::uint32_t>(filas.size()));
    h[0] = static_cast<char>(version);
    h[1] = 124, h[2] = 3, h[3] = 15;  // last update, 2024-03-15
    for (int k = 0; k < 4; ++k) h[4 + k] = static_cast<char>((n >> (8 * k)) & 0xFF);
    u16(8, cabecera.value_or(cabecera_real()));
    u16(10, ancho.value_or(ancho_real()));
    h[29] = static_cast<char>(marca_pagina);
    unsigned desplazamiento = 1;
    for (const auto& c : campos) {
      std::string d(32, '\0');
      d.replace(0, std::min<std::size_t>(c.nombre.size(), 11), c.nombre.substr(0, 11));
      d[11] = c.tipo;
      for (int k = 0; k < 4; ++k) d[12 + k] = static_cast<char>((desplazamiento >> (8 * k)) & 0xFF);
      d[16] = static_cast<char>(c.largo);
      d[17] = c.tipo == 'N' ? 2 : 0;
      desplazamiento += c.largo;
      h += d;
    }
    if (!sin_terminador) h += '\x0D';
    h += std::string(263, '\0');
    return h;
  }

  std::string bytes() const {
    std::string b = encabezado();
    for (const auto& f : filas) b += registro(f);
    if (!sin_fin) b += '\x1A';
    return b;
  }

  void escribir(const std::filesystem::path& ruta) const {
    std::filesystem::create_directories(ruta.parent_path());
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    const std::string b = bytes();
    f.write(b.data(), static_cast<std::streamsize>(b.size()));
    if (!f) throw std::runtime_error("no se pudo escribir " + ruta.string());
  }
};

// Writes a table record by record, for tables too large to hold as rows; the record count
// goes into the header when it is closed.
class EscritorDbf {
 public:
  EscritorDbf(const std::filesystem::path& ruta, std::vector<CampoDbf> campos) {
    tabla_.campos = std::move(campos);
    std::filesystem::create_directories(ruta.parent_path());
    f_.open(ruta, std::ios::binary | std::ios::trunc);
    const std::string h = tabla_.encabezado();
    f_.write(h.data(), static_cast<std::streamsize>(h.size()));
  }
  ~EscritorDbf() { cerrar(); }

  void fila(const std::vector<std::string>& valores, bool borrada = false) {
    const std::string r = tabla_.registro({valores, borrada, {}});
    f_.write(r.data(), static_cast<std::streamsize>(r.size()));
    ++filas_;
  }
  std::uint64_t filas() const { return filas_; }

  void cerrar() {
    if (!f_.is_open()) return;
    f_.put('\x1A');
    f_.seekp(4);
    for (int k = 0; k < 4; ++k) f_.put(static_cast<char>((filas_ >> (8 * k)) & 0xFF));
    f_.close();
    if (!f_) throw std::runtime_error("no se pudo escribir la tabla");
  }

 private:
  TablaDbfPrueba tabla_{};
  std::ofstream f_{};
  std::uint64_t filas_ = 0;
};

}  // namespace zulk::pruebas
