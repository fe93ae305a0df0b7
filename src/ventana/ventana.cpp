// Runs the desktop window: GTK's loop on the main thread, then the exit callback.
#include "ventana/ventana.hpp"

#include "ventana/dialogos.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>

#include "ventana/escritorio.hpp"

namespace zulk::ventana {

int ejecutar(std::shared_ptr<app::AppState> estado, comandos::Tabla tabla,
             std::function<void(plataforma::Aplicacion&)> al_salir) {
  // The desktop file and Wayland's app id go by this name.
  g_set_prgname("com.olvak.zulk-desktop");
  g_set_application_name("zulk-desktop");
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs("Error al iniciar Zulk: no hay una pantalla gráfica (usa --headless)\n", stderr);
    return 101;
  }
  plataforma::instalar_dialogos(dialogos_gtk());
  auto creado = Escritorio::crear(std::move(estado), std::move(tabla));
  if (!creado) {
    std::fprintf(stderr, "Error al iniciar Zulk: %s\n", creado.error().c_str());
    return 101;
  }
  Escritorio& escritorio = **creado;
  escritorio.al_terminar([] { gtk_main_quit(); });
  // A logout or a kill ends the program as the tray's "exit" does: the exit sequence still
  // disconnects the session and stops the database server.
  for (int senal : {SIGTERM, SIGINT, SIGHUP})
    g_unix_signal_add(
        senal,
        [](gpointer e) -> gboolean {
          static_cast<Escritorio*>(e)->salir(0);
          return G_SOURCE_CONTINUE;
        },
        &escritorio);
  if (!escritorio.terminado()) gtk_main();

  escritorio.cerrar();
  al_salir(escritorio);
  escritorio.retirar_bandeja();
  const int codigo = escritorio.codigo_salida();
  // Command tasks still running are dropped with the process, not awaited: what they reach
  // (this handle, the dispatcher) stays alive until the process ends.
  (void)creado->release();
  return codigo;
}

}  // namespace zulk::ventana
