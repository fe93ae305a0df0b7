// The window "main" itself: title, sizes and the frame that the page draws in place of the system's.
#pragma once

#include <gtk/gtk.h>

#include <optional>

namespace zulk::ventana {

inline constexpr const char* titulo_ventana = "Zulk · Contabilidad";
inline constexpr int ancho_inicial = 1120, alto_inicial = 820;
inline constexpr int ancho_minimo = 380, alto_minimo = 360;

GtkWindow* crear_ventana_principal();

// Which edge of a window of `ancho` × `alto` the point is on, within `grosor` pixels; corners
// reach further along each side so that they are easy to grab.
std::optional<GdkWindowEdge> borde_en(double x, double y, int ancho, int alto, int grosor);

// A window without decorations has no frame to drag: the view's outer pixels resize it.
void redimensionar_por_bordes(GtkWindow* ventana, GtkWidget* vista);

}  // namespace zulk::ventana
