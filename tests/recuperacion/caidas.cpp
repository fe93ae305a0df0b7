// The real program in server mode through crashes: kill -9 of its database server or of the
// program itself during a burst of postings, and a workstation whose server went away. After
// each, login and posting work again, every acknowledged voucher is there whole, and the
// correlatives have no gap and no repeat.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "comun/carpeta_temporal.hpp"
#include "plataforma/uuid.hpp"
#include "recuperacion/servidor_programa.hpp"

namespace zulk::pruebas {
namespace {

using namespace std::chrono_literals;

// What a person may read while the server is down or recovering.
const std::set<std::string> mensajes_de_caida = {
    "Se perdió la conexión con la base de datos. Vuelve a intentarlo.",
    "No se pudo conectar con la base de datos en 127.0.0.1:5433: el servidor no está en marcha o no acepta "
    "conexiones.",
    "No se pudo conectar con la base de datos en 127.0.0.1:5433: el servidor cerró la conexión.",
    "La base de datos se está iniciando o recuperando. Vuelve a intentarlo en unos segundos.",
};

// Sessions posting without pause until told to stop; what was acknowledged and what failed.
class Rafaga {
 public:
  Rafaga(const Programa& p, std::vector<std::string> diarios, int sesiones = 6) {
    for (int i = 0; i < sesiones; ++i)
      hilos_.emplace_back([this, &p, diarios, i] {
        for (int j = 0; !parar_; ++j) {
          const std::string id = plataforma::Uuid::v4().texto();
          const json r = llamar(p, "contabilizar", compra(id, diarios[(i + j) % diarios.size()]));
          std::lock_guard lock(m_);
          if (r.contains("ok"))
            aceptados_[id] = r["ok"].get<int>();
          else
            fallos_.insert(r.is_null() ? std::string("(sin respuesta)") : r["error"].dump());
        }
      });
  }
  ~Rafaga() { detener(); }
  void detener() {
    parar_ = true;
    for (auto& h : hilos_)
      if (h.joinable()) h.join();
  }
  std::size_t aceptados() {
    std::lock_guard lock(m_);
    return aceptados_.size();
  }
  std::map<std::string, int> aceptados_;
  std::set<std::string> fallos_;

 private:
  std::atomic<bool> parar_{false};
  std::mutex m_;
  std::vector<std::thread> hilos_;
};

// Waits until `n` more vouchers have been acknowledged; the time it took.
Reloj::duration esperar_aceptados(Rafaga& r, std::size_t n, Reloj::duration limite = 60s) {
  const auto inicio = Reloj::now();
  const std::size_t meta = r.aceptados() + n;
  while (r.aceptados() < meta && Reloj::now() - inicio < limite) std::this_thread::sleep_for(20ms);
  return Reloj::now() - inicio;
}

// Every acknowledged voucher is there with its number and both lines; per journal the numbers
// are exactly 1..n.
void comprobar_libros(const Programa& p, const std::map<std::string, int>& aceptados) {
  auto c = superusuario(p);
  for (const auto& [id, numero] : aceptados) {
    auto r = c.ejecutar(
        "SELECT v.numero, count(l.*), sum(l.debe) = sum(l.haber) FROM public.comprobantes v "
        "JOIN public.partidas l ON l.comprobante = v.id WHERE v.id = $1::uuid GROUP BY v.numero",
        id);
    ASSERT_TRUE(r && r->filas() == 1) << id;
    EXPECT_EQ(r->entero(0, 0), numero) << id;
    EXPECT_EQ(r->entero(0, 1), 2) << id;
    EXPECT_EQ(r->texto(0, 2), "t") << id;
  }
  auto huecos = c.ejecutar(
      "SELECT count(*) FROM (SELECT subdiario FROM public.comprobantes GROUP BY subdiario "
      "HAVING count(*) <> max(numero) OR count(DISTINCT numero) <> count(*)) x");
  ASSERT_TRUE(huecos);
  EXPECT_EQ(huecos->texto(0, 0), "0");
  auto sin_lineas = c.ejecutar(
      "SELECT count(*) FROM public.comprobantes v WHERE NOT EXISTS "
      "(SELECT FROM public.partidas l WHERE l.comprobante = v.id)");
  ASSERT_TRUE(sin_lineas);
  EXPECT_EQ(sin_lineas->texto(0, 0), "0");
}

void solo_mensajes_de_caida(const std::set<std::string>& fallos) {
  for (const auto& f : fallos) {
    const std::string texto = f.starts_with('"') ? json::parse(f).get<std::string>() : f;
    EXPECT_TRUE(mensajes_de_caida.contains(texto)) << texto;
  }
}

TEST(Caidas, ElServidorDeBaseMuereDuranteUnaRafagaYVuelveSolo) {
  Programa p;
  const std::string clave = preparar(p);
  Rafaga rafaga(p, subdiarios(p));
  esperar_aceptados(rafaga, 50);
  const pid_t caido = pid_del_servidor(p);
  ASSERT_GT(caido, 0);
  ASSERT_EQ(kill(caido, SIGKILL), 0);
  // The failures of the moment; then, within seconds, postings are acknowledged again.
  std::this_thread::sleep_for(200ms);
  EXPECT_LT(esperar_aceptados(rafaga, 50), 30s) << p.registro();
  rafaga.detener();
  EXPECT_NE(pid_del_servidor(p), caido);
  solo_mensajes_de_caida(rafaga.fallos_);
  EXPECT_FALSE(rafaga.fallos_.empty()) << "the crash was seen by the postings in flight";

  // A new login without restarting the program, and a posting on it.
  ok(p, "login", {{"username", "admin"}, {"password", clave}});
  const std::string id = plataforma::Uuid::v4().texto();
  rafaga.aceptados_[id] = ok(p, "contabilizar", compra(id, subdiarios(p)[0])).get<int>();
  comprobar_libros(p, rafaga.aceptados_);
}

TEST(Caidas, ElProgramaMuereDuranteUnaRafagaYSuSucesorNoPierdeNada) {
  CarpetaTemporal casa("zulk-caida-");
  std::filesystem::permissions(casa.ruta, std::filesystem::perms(0711));
  std::map<std::string, int> aceptados;
  std::string clave;
  {
    Programa p({.home = casa.ruta});
    clave = preparar(p);
    Rafaga rafaga(p, subdiarios(p));
    esperar_aceptados(rafaga, 50);
    p.detener(SIGKILL);
    rafaga.detener();
    aceptados = rafaga.aceptados_;
  }
  Programa p({.home = casa.ruta});
  // The killed program's database server still runs: the new one takes over the folder.
  const json estado = ok(p, "bootstrap");
  EXPECT_EQ(estado["client"], false);
  ok(p, "login", {{"username", "admin"}, {"password", clave}});
  const std::string id = plataforma::Uuid::v4().texto();
  aceptados[id] = ok(p, "contabilizar", compra(id, subdiarios(p)[0])).get<int>();
  comprobar_libros(p, aceptados);
}

// The office server's database dies under a logged-in workstation: its commands fail in
// Spanish, and the same command tried again works once the server is back.
TEST(Caidas, UnPuestoCuyoServidorSeFueVuelveAlReintentar) {
  Programa servidor;
  const std::string clave = preparar(servidor, true);
  Programa puesto;
  EXPECT_EQ(llamar(puesto, "bootstrap", json::object()), (json{{"ok", nullptr}}));
  ok(puesto, "set_client_mode", {{"host", "127.0.0.1"}, {"port", 5433}});
  ok(puesto, "login", {{"username", "admin"}, {"password", clave}});
  ASSERT_EQ(ok(puesto, "empresas").size(), 1u);

  ASSERT_EQ(kill(pid_del_servidor(servidor), SIGKILL), 0);
  // The connection's server process may answer once more before it sees its server gone.
  json caido;
  for (auto fin = Reloj::now() + 10s; Reloj::now() < fin; std::this_thread::sleep_for(20ms))
    if ((caido = llamar(puesto, "empresas", json::object())).contains("error")) break;
  ASSERT_TRUE(caido.contains("error")) << caido.dump();
  EXPECT_TRUE(mensajes_de_caida.contains(caido["error"].get<std::string>())) << caido.dump();

  const auto fin = Reloj::now() + 30s;
  json otra_vez;
  do {
    std::this_thread::sleep_for(200ms);
    otra_vez = llamar(puesto, "empresas", json::object());
    if (otra_vez.contains("error")) {
      EXPECT_TRUE(mensajes_de_caida.contains(otra_vez["error"].get<std::string>())) << otra_vez.dump();
    }
  } while (!otra_vez.contains("ok") && Reloj::now() < fin);
  ASSERT_TRUE(otra_vez.contains("ok")) << otra_vez.dump() << "\n" << servidor.registro();
  EXPECT_EQ(otra_vez["ok"].size(), 1u);
}

}  // namespace
}  // namespace zulk::pruebas
