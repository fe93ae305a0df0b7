// The program's two theme icons and the command that puts one on the window and the tray icon.
#pragma once

#include <cstddef>
#include <span>

#include "comandos/despacho.hpp"

namespace zulk::plataforma {

inline constexpr int lado_icono = 128;
inline constexpr std::size_t bytes_icono = lado_icono * lado_icono * 4;

// Light first, dark second, back to back: RGBA, rows from top to bottom.
std::span<const unsigned char, 2 * bytes_icono> iconos();
std::span<const unsigned char, bytes_icono> icono(bool oscuro);

// Puts the theme's icon on the calling window and on the tray icon "zulk"; answers null.
comandos::Resultado actualizar_icono(comandos::Contexto& contexto);

void registrar_comandos_icono(comandos::Tabla& tabla);

}  // namespace zulk::plataforma
