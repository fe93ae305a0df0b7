// The relay worker with short periods: how many run at once, the claim window, the purge,
// restarts, a late save, and the per-user limit under concurrent requests.
#include "sire/entorno_sire.hpp"

namespace zulk::pruebas {
namespace {

class Trabajador : public PruebaSire {
 protected:
  std::string cuenta(const std::string& condicion) { return uno("SELECT count(*) FROM public.sire_pedidos WHERE " + condicion); }
  template <class F>
  bool esperar_que(F&& f, std::chrono::seconds limite = 20s) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (!f()) {
      if (std::chrono::steady_clock::now() > fin) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
};

TEST_F(Trabajador, NuncaAtiendeMasDeSeisALaVez) {
  iniciar_trabajador();
  SunatFalso sunat(token_ok(600));
  const std::string jefa_id = id_de("jefa");
  std::vector<std::unique_ptr<Directo>> pedidos;
  for (int i = 0; i < 8; ++i) pedidos.push_back(encolar(jefa_id, ruc_sire, "guardar", credenciales()));
  int maximo = 0;
  ASSERT_TRUE(esperar_que([&] {
    maximo = std::max(maximo, std::stoi(cuenta("iniciado AND respuesta IS NULL")));
    return cuenta("respuesta IS NULL") == "0";
  }));
  EXPECT_EQ(maximo, 6);
  for (auto& p : pedidos) EXPECT_EQ(respuesta(*p), std::string("null"));
}

TEST_F(Trabajador, UnaFilaFueraDeLaVentanaNoSeAtiendeYLaPurgaLaBorra) {
  auto t = tiempos_cortos();
  t.purga = 300ms;
  t.edad_purga = 10s;
  iniciar_trabajador(t);
  const std::string jefa_id = id_de("jefa");
  auto tardia = encolar(jefa_id, ruc_sire, "ver", nullptr, "", "", "31 seconds");
  auto c = superusuario();
  auto nueva = encolar(jefa_id, ruc_sire, "ver", nullptr);
  EXPECT_EQ(respuesta(*nueva), std::unexpected(std::string("Configura primero las credenciales de SUNAT de esta empresa")));
  EXPECT_EQ(uno("SELECT iniciado FROM public.sire_pedidos WHERE id=$1::uuid", tardia->id), "f");
  // Older than the purge age: gone at the next purge.
  exigir(c.ejecutar("UPDATE public.sire_pedidos SET creado = now() - interval '11 seconds' WHERE id=$1::uuid", tardia->id));
  EXPECT_TRUE(esperar_que([&] { return cuenta("id='" + tardia->id + "'") == "0"; }));
  EXPECT_EQ(cuenta("id='" + nueva->id + "'"), "1");
}

TEST_F(Trabajador, TrasReiniciarElServidorLaSolicitudCaduca) {
  // No worker yet: the request waits in the queue while its requester polls.
  {
    auto c = superusuario();
    sire::ParClaves par;
    sire::nuevo_par(par);
    exigir(c.ejecutar("INSERT INTO public.sire_servidor(publica) VALUES($1)", db::bytea(par.publica)));
  }
  std::optional<sire::Respuesta> r;
  std::thread pedido([&] { r = pedir(*jefa, ruc_sire, "ver", nullptr); });
  ASSERT_TRUE(esperar_que([&] { return cuenta("true") == "1"; }));
  const std::string antes = uno("SELECT encode(publica,'hex') FROM public.sire_servidor");
  iniciar_trabajador();
  pedido.join();
  EXPECT_EQ(*r, std::unexpected(std::string("La solicitud SIRE caducó. Vuelve a intentarlo")));
  EXPECT_NE(uno("SELECT encode(publica,'hex') FROM public.sire_servidor"), antes);
}

TEST_F(Trabajador, UnaSegundaPreparacionConservaLaClaveYLaCola) {
  iniciar_trabajador();
  const std::string clave = uno("SELECT encode(publica,'hex') FROM public.sire_servidor");
  SunatFalso sunat(token_ok(800));
  auto d = encolar(id_de("jefa"), ruc_sire, "guardar", credenciales());
  iniciar_trabajador();
  EXPECT_EQ(uno("SELECT encode(publica,'hex') FROM public.sire_servidor"), clave);
  EXPECT_EQ(respuesta(*d), std::string("null"));
  // A worker that has ended is replaced, with a new key and an empty queue.
  detener_trabajador();
  encolar(id_de("jefa"), ruc_sire, "ver", nullptr);
  iniciar_trabajador();
  EXPECT_NE(uno("SELECT encode(publica,'hex') FROM public.sire_servidor"), clave);
  EXPECT_EQ(cuenta("true"), "0");
}

TEST_F(Trabajador, UnGuardarTardioNoGuardaNada) {
  auto t = tiempos_cortos();
  t.limite_desde_creado = 2500ms;
  iniciar_trabajador(t);
  SunatFalso sunat(token_ok(5000));
  EXPECT_EQ(pedir(*jefa, ruc_sire, "guardar", credenciales(), t),
            std::unexpected(std::string("SUNAT tardó demasiado en responder")));
  EXPECT_EQ(uno("SELECT count(*) FROM public.sire_claves"), "0");
  // A row claimed past its time gets only what is left of it: nothing, so nothing is written.
  SunatFalso otra(token_ok());
  EXPECT_EQ(gestionar(*jefa, "guardar", credenciales()), nullptr);
  auto d = encolar(id_de("jefa"), ruc_sire, "eliminar", nullptr, "", "", "3 seconds");
  EXPECT_EQ(respuesta(*d), std::unexpected(std::string("SUNAT tardó demasiado en responder")));
  EXPECT_EQ(uno("SELECT count(*) FROM public.sire_claves"), "1");
}

TEST_F(Trabajador, DoceSolicitudesALaVezDeUnUsuarioDejanTresFilas) {
  // Twelve sessions of one user, each holding its transaction open a moment after the call,
  // so that without serialising they would all count the same empty queue.
  std::vector<db::Conexion> sesiones;
  for (int i = 0; i < 12; ++i)
    sesiones.push_back(exigir(db::Conexion::conectar(parametros_zulk(auth::rol_de_usuario("jefa"), auth::clave_de_rol("clave-jefa")))));
  std::atomic<int> hechas{0}, rechazadas{0}, listas{0};
  std::vector<std::thread> hilos;
  for (int i = 0; i < 12; ++i)
    hilos.emplace_back([&, i] {
      db::Conexion& c = sesiones[static_cast<std::size_t>(i)];
      exigir(c.comenzar());
      ++listas;
      while (listas < 12) std::this_thread::yield();
      auto r = c.ejecutar("SELECT public.sire_solicitar($1,'descargar',$2,$3)", ruc_sire,
                          db::bytea(std::string(32, static_cast<char>(i + 1))), db::bytea(std::string(40, 'x')));
      std::this_thread::sleep_for(200ms);
      if (r && c.confirmar()) ++hechas;
      else if (!r && db::mensaje_de_error(r.error()) == "Espera a que termine la consulta de SUNAT en curso") ++rechazadas;
      if (!r) (void)c.deshacer();
    });
  for (auto& h : hilos) h.join();
  EXPECT_EQ(hechas, 3);
  EXPECT_EQ(rechazadas, 9);
  EXPECT_EQ(cuenta("true"), "3");
  // An answered request, even if not yet collected, no longer counts.
  exigir(superusuario().ejecutar(
      "UPDATE public.sire_pedidos SET respuesta='\\x00' WHERE id=(SELECT id FROM public.sire_pedidos LIMIT 1)"));
  EXPECT_TRUE(sesiones[0].ejecutar("SELECT public.sire_solicitar($1,'descargar',$2,$3)", ruc_sire,
                                   db::bytea(std::string(32, 'z')), db::bytea(std::string(40, 'x'))));
}

TEST_F(Trabajador, OtroUsuarioNoRecogeLoAjeno) {
  iniciar_trabajador();
  auto d = encolar(id_de("jefa"), ruc_sire, "ver", nullptr);
  respuesta(*d);
  auto c = exigir(rosa->estado->pool_sesion.copiar()->tomar());
  auto r = c->ejecutar("SELECT public.sire_recoger($1::uuid)", d->id);
  ASSERT_FALSE(r);
  EXPECT_EQ(db::mensaje_de_error(r.error()), "La solicitud SIRE caducó. Vuelve a intentarlo");
}

}  // namespace
}  // namespace zulk::pruebas
