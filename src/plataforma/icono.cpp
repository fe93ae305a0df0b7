// Draws the monogram icons once, in the program's colours, and sets them for the page's theme.
#include "plataforma/icono.hpp"

#include <array>

#include "comandos/argumentos.hpp"

namespace zulk::plataforma {

namespace {

struct Color {
  unsigned char r, g, b;
};

// The page's primary colours: the light icon is the light theme's, the dark one the dark theme's.
constexpr Color fondo_claro{0x85, 0x39, 0x53}, letra_claro{0xff, 0xff, 0xff};
constexpr Color fondo_oscuro{0xe8, 0xa2, 0xba}, letra_oscuro{0x38, 0x16, 0x22};

struct Punto {
  double x, y;
};

// The letter Z as one closed outline in the 128-pixel square.
constexpr std::array<Punto, 10> zeta{
    {{34, 32}, {94, 32}, {94, 45}, {53, 83}, {94, 83}, {94, 96}, {34, 96}, {34, 83}, {75, 45}, {34, 45}}};

bool dentro_de_zeta(Punto p) {
  bool dentro = false;
  for (std::size_t i = 0, j = zeta.size() - 1; i < zeta.size(); j = i++) {
    const auto a = zeta[i], b = zeta[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) dentro = !dentro;
  }
  return dentro;
}

bool dentro_del_fondo(Punto p) {
  constexpr double borde = 4, radio = 26, lejos = lado_icono - borde;
  const double cx = p.x < borde + radio ? borde + radio : p.x > lejos - radio ? lejos - radio : p.x;
  const double cy = p.y < borde + radio ? borde + radio : p.y > lejos - radio ? lejos - radio : p.y;
  if (p.x < borde || p.x > lejos || p.y < borde || p.y > lejos) return false;
  return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) <= radio * radio;
}

// 4 × 4 samples a pixel smooth the edges; colours are not premultiplied, as RGBA images expect.
void dibujar(unsigned char* destino, Color fondo, Color letra) {
  constexpr int muestras = 4;
  for (int y = 0; y < lado_icono; ++y)
    for (int x = 0; x < lado_icono; ++x) {
      int cubiertas = 0, r = 0, g = 0, b = 0;
      for (int j = 0; j < muestras; ++j)
        for (int i = 0; i < muestras; ++i) {
          const Punto p{x + (i + 0.5) / muestras, y + (j + 0.5) / muestras};
          if (!dentro_del_fondo(p)) continue;
          const Color c = dentro_de_zeta(p) ? letra : fondo;
          ++cubiertas, r += c.r, g += c.g, b += c.b;
        }
      unsigned char* px = destino + (static_cast<std::size_t>(y) * lado_icono + x) * 4;
      if (cubiertas == 0) {
        px[0] = px[1] = px[2] = px[3] = 0;
        continue;
      }
      px[0] = static_cast<unsigned char>(r / cubiertas);
      px[1] = static_cast<unsigned char>(g / cubiertas);
      px[2] = static_cast<unsigned char>(b / cubiertas);
      px[3] = static_cast<unsigned char>(255 * cubiertas / (muestras * muestras));
    }
}

}  // namespace

std::span<const unsigned char, 2 * bytes_icono> iconos() {
  static const auto imagenes = [] {
    std::array<unsigned char, 2 * bytes_icono> a{};
    dibujar(a.data(), fondo_claro, letra_claro);
    dibujar(a.data() + bytes_icono, fondo_oscuro, letra_oscuro);
    return a;
  }();
  return imagenes;
}

std::span<const unsigned char, bytes_icono> icono(bool oscuro) {
  return std::span<const unsigned char, bytes_icono>(iconos().data() + (oscuro ? bytes_icono : 0), bytes_icono);
}

comandos::Resultado actualizar_icono(comandos::Contexto& contexto) {
  ZULK_ARGUMENTO(oscuro, contexto.llamada, "dark", bool);
  const auto imagen = icono(oscuro);
  if (auto puesto = contexto.app.icono_ventana(contexto.llamada.vista, imagen); !puesto)
    return comandos::fallo(puesto.error());
  if (auto puesto = contexto.app.icono_bandeja("zulk", imagen); !puesto) return comandos::fallo(puesto.error());
  return comandos::TextoJson::nulo();
}

void registrar_comandos_icono(comandos::Tabla& tabla) {
  tabla.agregar("actualizar_icono", actualizar_icono, comandos::Ejecucion::en_linea);
}

}  // namespace zulk::plataforma
