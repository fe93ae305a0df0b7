// Builds the undecorated window "main" and lets its edges resize it as a frame would.
#include "ventana/marco.hpp"

namespace zulk::ventana {

namespace {

constexpr int grosor_borde = 5;

const char* cursor_de(GdkWindowEdge borde) {
  switch (borde) {
    case GDK_WINDOW_EDGE_NORTH_WEST:
      return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH:
      return "n-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST:
      return "ne-resize";
    case GDK_WINDOW_EDGE_WEST:
      return "w-resize";
    case GDK_WINDOW_EDGE_EAST:
      return "e-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST:
      return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH:
      return "s-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST:
      return "se-resize";
  }
  return "default";
}

// A maximised or full-screen window has no edges to drag.
std::optional<GdkWindowEdge> borde_del_evento(GtkWindow* ventana, GtkWidget* vista, double x, double y) {
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(ventana));
  if (!w || (gdk_window_get_state(w) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN))) return std::nullopt;
  return borde_en(x, y, gtk_widget_get_allocated_width(vista), gtk_widget_get_allocated_height(vista), grosor_borde);
}

gboolean al_pulsar(GtkWidget* vista, GdkEventButton* e, gpointer datos) {
  auto* ventana = GTK_WINDOW(datos);
  if (e->type != GDK_BUTTON_PRESS || e->button != GDK_BUTTON_PRIMARY) return FALSE;
  const auto borde = borde_del_evento(ventana, vista, e->x, e->y);
  if (!borde) return FALSE;
  gtk_window_begin_resize_drag(ventana, *borde, static_cast<gint>(e->button), static_cast<gint>(e->x_root),
                               static_cast<gint>(e->y_root), e->time);
  return TRUE;
}

// Near an edge the view does not see the pointer, so WebKit does not put its own cursor back.
gboolean al_mover(GtkWidget* vista, GdkEventMotion* e, gpointer datos) {
  GdkWindow* w = gtk_widget_get_window(vista);
  if (!w) return FALSE;
  const auto borde = borde_del_evento(GTK_WINDOW(datos), vista, e->x, e->y);
  const bool en_borde = g_object_get_data(G_OBJECT(vista), "zulk-en-borde") != nullptr;
  if (!borde) {
    if (en_borde) {
      gdk_window_set_cursor(w, nullptr);
      g_object_set_data(G_OBJECT(vista), "zulk-en-borde", nullptr);
    }
    return FALSE;
  }
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(w), cursor_de(*borde));
  gdk_window_set_cursor(w, cursor);
  if (cursor) g_object_unref(cursor);
  g_object_set_data(G_OBJECT(vista), "zulk-en-borde", GINT_TO_POINTER(1));
  return TRUE;
}

}  // namespace

GtkWindow* crear_ventana_principal() {
  auto* ventana = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(ventana, titulo_ventana);
  gtk_window_set_role(ventana, "main");
  gtk_window_set_default_size(ventana, ancho_inicial, alto_inicial);
  GdkGeometry limites{};
  limites.min_width = ancho_minimo;
  limites.min_height = alto_minimo;
  gtk_window_set_geometry_hints(ventana, nullptr, &limites, GDK_HINT_MIN_SIZE);
  // The page draws the title bar with its own drag region and buttons.
  gtk_window_set_decorated(ventana, FALSE);
  gtk_window_set_resizable(ventana, TRUE);
  return ventana;
}

std::optional<GdkWindowEdge> borde_en(double x, double y, int ancho, int alto, int grosor) {
  const int esquina = 3 * grosor;
  const bool arriba = y < grosor, abajo = y >= alto - grosor, izquierda = x < grosor, derecha = x >= ancho - grosor;
  const bool cerca_arriba = y < esquina, cerca_abajo = y >= alto - esquina;
  const bool cerca_izquierda = x < esquina, cerca_derecha = x >= ancho - esquina;
  if ((arriba && cerca_izquierda) || (izquierda && cerca_arriba)) return GDK_WINDOW_EDGE_NORTH_WEST;
  if ((arriba && cerca_derecha) || (derecha && cerca_arriba)) return GDK_WINDOW_EDGE_NORTH_EAST;
  if ((abajo && cerca_izquierda) || (izquierda && cerca_abajo)) return GDK_WINDOW_EDGE_SOUTH_WEST;
  if ((abajo && cerca_derecha) || (derecha && cerca_abajo)) return GDK_WINDOW_EDGE_SOUTH_EAST;
  if (arriba) return GDK_WINDOW_EDGE_NORTH;
  if (abajo) return GDK_WINDOW_EDGE_SOUTH;
  if (izquierda) return GDK_WINDOW_EDGE_WEST;
  if (derecha) return GDK_WINDOW_EDGE_EAST;
  return std::nullopt;
}

void redimensionar_por_bordes(GtkWindow* ventana, GtkWidget* vista) {
  gtk_widget_add_events(vista, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);
  g_signal_connect(vista, "button-press-event", G_CALLBACK(al_pulsar), ventana);
  g_signal_connect(vista, "motion-notify-event", G_CALLBACK(al_mover), ventana);
}

}  // namespace zulk::ventana
