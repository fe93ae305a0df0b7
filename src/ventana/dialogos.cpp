// GtkFileChooserNative dialogs. A command's thread hands the dialog to the main loop and
// waits; the dialog answers through its "response" signal, so no nested main loop runs.
#include "ventana/dialogos.hpp"

#include <gtk/gtk.h>

#include <future>
#include <string>

#include "ventana/navegacion.hpp"

namespace zulk::ventana {

namespace {

struct Pedido {
  GtkFileChooserAction accion;
  std::string titulo;
  std::string nombre;                    // save only
  std::string etiqueta, patron;          // save and open: the one file type
  std::promise<plataforma::Eleccion> eleccion;
};

void respondido(GtkNativeDialog* dialogo, gint respuesta, gpointer datos) {
  auto* pedido = static_cast<Pedido*>(datos);
  std::optional<std::filesystem::path> ruta;
  if (respuesta == GTK_RESPONSE_ACCEPT) {
    if (gchar* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialogo))) {
      ruta = std::filesystem::path(f);
      g_free(f);
    }
  }
  g_object_unref(dialogo);
  pedido->eleccion.set_value(std::move(ruta));
}

gboolean mostrar(gpointer datos) {
  auto* pedido = static_cast<Pedido*>(datos);
  const bool guardar = pedido->accion == GTK_FILE_CHOOSER_ACTION_SAVE;
  // No owner window, as the command has none to name.
  const bool abrir = pedido->accion == GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* d = gtk_file_chooser_native_new(pedido->titulo.c_str(), nullptr, pedido->accion,
                                                        guardar ? "_Guardar" : abrir ? "_Abrir" : "_Elegir",
                                                        "_Cancelar");
  auto* chooser = GTK_FILE_CHOOSER(d);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(d), TRUE);
  if (guardar || abrir) {
    GtkFileFilter* filtro = gtk_file_filter_new();
    gtk_file_filter_set_name(filtro, pedido->etiqueta.c_str());
    gtk_file_filter_add_pattern(filtro, pedido->patron.c_str());
    gtk_file_chooser_add_filter(chooser, filtro);
  }
  if (guardar) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, pedido->nombre.c_str());
  }
  g_signal_connect(d, "response", G_CALLBACK(respondido), pedido);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(d));
  return G_SOURCE_REMOVE;
}

plataforma::Eleccion preguntar(Pedido& pedido) {
  // On the main thread the wait below would block the very loop that answers.
  if (g_main_context_is_owner(g_main_context_default()))
    return std::unexpected(std::string("El diálogo no puede abrirse desde el hilo de la ventana."));
  auto futuro = pedido.eleccion.get_future();
  // An idle source rather than g_main_context_invoke, which runs the function on this very
  // thread when it can acquire the context (the loop not running yet): GTK is single-threaded.
  GSource* fuente = g_idle_source_new();
  g_source_set_priority(fuente, G_PRIORITY_DEFAULT);
  g_source_set_callback(fuente, mostrar, &pedido, nullptr);
  g_source_attach(fuente, g_main_context_default());
  g_source_unref(fuente);
  return futuro.get();
}

class DialogosGtk : public plataforma::Dialogos {
 public:
  plataforma::Eleccion guardar_como(const plataforma::PedidoGuardarComo& p) override {
    Pedido pedido{GTK_FILE_CHOOSER_ACTION_SAVE, p.titulo, p.nombre, p.etiqueta, p.patron, {}};
    return preguntar(pedido);
  }
  plataforma::Eleccion elegir_carpeta(const std::string& titulo) override {
    Pedido pedido{GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, titulo, {}, {}, {}, {}};
    return preguntar(pedido);
  }
  plataforma::Eleccion abrir(const plataforma::PedidoAbrir& p) override {
    Pedido pedido{GTK_FILE_CHOOSER_ACTION_OPEN, p.titulo, {}, p.etiqueta, p.patron, {}};
    return preguntar(pedido);
  }
  bool abrir_carpeta(const std::filesystem::path& carpeta) override { return abrir_carpeta_con_sistema(carpeta.string()); }
};

}  // namespace

std::shared_ptr<plataforma::Dialogos> dialogos_gtk() { return std::make_shared<DialogosGtk>(); }

}  // namespace zulk::ventana
