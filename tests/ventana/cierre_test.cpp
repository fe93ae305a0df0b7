// Closing the window and the tray menu: the server computer's window hides only where a
// notification area can bring it back, and the program always ends through "exit".
#include <csignal>
#include <string>
#include <thread>

#include "entorno.hpp"
#include "ventana/ventana.hpp"

namespace zulk::pruebas {
namespace {

// A panel's StatusNotifierWatcher on the session bus, so that the tray icon has a home.
class VigilanteFalso {
 public:
  VigilanteFalso() {
    static constexpr const char* xml =
        "<node><interface name='org.kde.StatusNotifierWatcher'>"
        "<method name='RegisterStatusNotifierItem'><arg name='service' type='s' direction='in'/></method>"
        "<method name='RegisterStatusNotifierHost'><arg name='service' type='s' direction='in'/></method>"
        "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
        "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
        "<property name='ProtocolVersion' type='i' access='read'/>"
        "</interface></node>";
    conexion_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    nodo_ = g_dbus_node_info_new_for_xml(xml, nullptr);
    static const GDBusInterfaceVTable tabla = {llamada, propiedad, nullptr, {}};
    objeto_ = g_dbus_connection_register_object(conexion_, "/StatusNotifierWatcher", nodo_->interfaces[0], &tabla, this,
                                                nullptr, nullptr);
    nombre_ = g_bus_own_name_on_connection(conexion_, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                                           nullptr, nullptr, nullptr, nullptr);
  }
  ~VigilanteFalso() {
    irse();
    g_dbus_node_info_unref(nodo_);
    g_object_unref(conexion_);
  }
  // The panel ends: its name leaves the bus.
  void irse() {
    if (nombre_) g_bus_unown_name(nombre_);
    if (objeto_) g_dbus_connection_unregister_object(conexion_, objeto_);
    nombre_ = objeto_ = 0;
  }
  int registrados = 0;

 private:
  static void llamada(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* metodo, GVariant*,
                      GDBusMethodInvocation* invocacion, gpointer datos) {
    if (g_str_equal(metodo, "RegisterStatusNotifierItem")) ++static_cast<VigilanteFalso*>(datos)->registrados;
    g_dbus_method_invocation_return_value(invocacion, nullptr);
  }
  static GVariant* propiedad(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* nombre, GError**,
                             gpointer) {
    if (g_str_equal(nombre, "IsStatusNotifierHostRegistered")) return g_variant_new_boolean(TRUE);
    if (g_str_equal(nombre, "ProtocolVersion")) return g_variant_new_int32(0);
    return g_variant_new_strv(nullptr, 0);
  }

  GDBusConnection* conexion_ = nullptr;
  GDBusNodeInfo* nodo_ = nullptr;
  guint objeto_ = 0, nombre_ = 0;
};

std::vector<std::string> textos_del_menu(GtkMenu* menu) {
  std::vector<std::string> textos;
  GList* hijos = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* h = hijos; h; h = h->next) textos.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(h->data)));
  g_list_free(hijos);
  return textos;
}

// Chooses an item of the tray menu as a click on it would.
void elegir(GtkMenu* menu, std::size_t posicion) {
  GList* hijos = gtk_container_get_children(GTK_CONTAINER(menu));
  gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(hijos, static_cast<guint>(posicion))));
  g_list_free(hijos);
}

class Cierre : public ConVentana {
 protected:
  void SetUp() override {
    ConVentana::SetUp();
    opciones_.bandeja = true;
  }
  // A stand-in for the running database server: the close handler only asks whether one is held.
  void con_servidor() {
    auto ancla = std::make_shared<int>(0);
    estado_->servidor_embebido.poner(
        std::shared_ptr<db::ServidorEmbebido>(ancla, reinterpret_cast<db::ServidorEmbebido*>(ancla.get())));
  }
  bool visible() { return gtk_widget_get_visible(GTK_WIDGET(escritorio_->ventana())); }
};

TEST_F(Cierre, ElMenuDeLaBandejaTieneSusDosItems) {
  auto& e = abrir();
  EXPECT_EQ(textos_del_menu(e.bandeja()->menu()),
            (std::vector<std::string>{"Abrir Zulk", "Salir y desconectar los puestos"}));
}

TEST_F(Cierre, SinServidorCerrarLaVentanaTerminaElPrograma) {
  VigilanteFalso vigilante;
  auto& e = abrir();
  ASSERT_TRUE(esperar([&] { return e.bandeja()->alcanzable(); }));
  gtk_window_close(e.ventana());
  EXPECT_TRUE(esperar([&] { return e.terminado(); }));
  EXPECT_EQ(e.codigo_salida(), 0);
}

TEST_F(Cierre, ConServidorYBandejaLaVentanaSeOcultaYVuelveDesdeElMenu) {
  VigilanteFalso vigilante;
  con_servidor();
  auto& e = abrir();
  ASSERT_TRUE(esperar([&] { return e.bandeja()->alcanzable(); }));
  EXPECT_EQ(vigilante.registrados, 1);
  script(e.vista(), "window.marca = 'sigue'; return '';");

  gtk_window_close(e.ventana());
  ASSERT_TRUE(esperar([&] { return !visible(); }));
  dejar_correr(200);
  EXPECT_FALSE(e.terminado());

  elegir(e.bandeja()->menu(), 0);  // "Abrir Zulk"
  EXPECT_TRUE(visible());
  // The same window and page, not new ones.
  EXPECT_EQ(script(e.vista(), "return window.marca;"), "sigue");

  elegir(e.bandeja()->menu(), 1);  // "Salir y desconectar los puestos"
  EXPECT_TRUE(e.terminado());
  EXPECT_EQ(e.codigo_salida(), 0);
}

TEST_F(Cierre, ConServidorSinAreaDeNotificacionLaVentanaNoDesaparece) {
  con_servidor();
  auto& e = abrir();
  dejar_correr(300);
  ASSERT_FALSE(e.bandeja()->alcanzable());
  gtk_window_close(e.ventana());
  dejar_correr(300);
  EXPECT_TRUE(visible());
  EXPECT_FALSE(e.terminado());
  elegir(e.bandeja()->menu(), 1);
  EXPECT_TRUE(e.terminado());
}

TEST_F(Cierre, SiElAreaDeNotificacionSeVaLaVentanaOcultaVuelve) {
  VigilanteFalso vigilante;
  con_servidor();
  auto& e = abrir();
  ASSERT_TRUE(esperar([&] { return e.bandeja()->alcanzable(); }));
  gtk_window_close(e.ventana());
  ASSERT_TRUE(esperar([&] { return !visible(); }));
  vigilante.irse();
  EXPECT_TRUE(esperar([&] { return !e.bandeja()->alcanzable() && visible(); }));
  EXPECT_FALSE(e.terminado());
}

TEST_F(Cierre, SalirDesdeOtroHiloTerminaConSuCodigo) {
  auto& e = abrir();
  std::thread([&] { e.salir(3); }).join();
  EXPECT_TRUE(esperar([&] { return e.terminado(); }));
  EXPECT_EQ(e.codigo_salida(), 3);
}

using Ejecutar = ConVentana;

void cerrar_la_ventana() {
  GList* ventanas = gtk_window_list_toplevels();
  for (GList* v = ventanas; v; v = v->next)
    if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(v->data)), "Zulk · Contabilidad") == 0)
      gtk_window_close(GTK_WINDOW(v->data));
  g_list_free(ventanas);
}

// The whole run as the program makes it: the loop, then the exit callback on the main thread,
// whether the window closes or the session sends SIGTERM.
TEST_F(Ejecutar, AlTerminarLlamaAlSalirEnElHiloPrincipalYDevuelveCero) {
  for (const auto fin : {+[] { cerrar_la_ventana(); }, +[] { std::raise(SIGTERM); }}) {
    g_timeout_add(
        1500,
        [](gpointer f) -> gboolean {
          reinterpret_cast<void (*)()>(f)();
          return G_SOURCE_REMOVE;
        },
        reinterpret_cast<gpointer>(fin));
    const auto hilo = std::this_thread::get_id();
    int llamadas = 0;
    bool en_principal = false, con_escritorio = false;
    const int codigo = ventana::ejecutar(estado_, {}, [&](plataforma::Aplicacion& app) {
      ++llamadas;
      en_principal = std::this_thread::get_id() == hilo;
      con_escritorio = app.escritorio();
    });
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(llamadas, 1);
    EXPECT_TRUE(en_principal);
    EXPECT_TRUE(con_escritorio);
  }
}

using DatosDeLaPagina = ConVentana;

TEST_F(DatosDeLaPagina, ElAlmacenamientoLocalSobreviveAUnReinicio) {
  auto& e = abrir();
  script(e.vista(), "localStorage.setItem('zulk:prueba', 'guardado'); return '';");
  escritorio_.reset();
  // WebKit writes local storage from another process a moment later; a loaded machine may
  // need longer than an idle one, so a fresh window is asked again until a deadline.
  std::string leido;
  for (int intento = 0; intento < 40; ++intento) {
    dejar_correr(250);
    auto& otra = abrir();
    leido = script(otra.vista(), "return String(localStorage.getItem('zulk:prueba'));");
    if (leido == "guardado") break;
    escritorio_.reset();
  }
  EXPECT_EQ(leido, "guardado");
}

}  // namespace
}  // namespace zulk::pruebas
