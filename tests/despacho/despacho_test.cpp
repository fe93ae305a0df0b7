// The dispatcher admits only the main view, matches names byte for byte and answers once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "comandos/despacho.hpp"
#include "comandos/sesion.hpp"
#include "comun/llamadas.hpp"

namespace zulk::comandos {
namespace {

using pruebas::AppFalsa;
using pruebas::RespuestaGrabada;

// One command for each way a call can end: a value, null, a failure with a sentence, an exception,
// a failure that carries an object, and one run on the caller's thread.
Tabla tabla_de_prueba() {
  Tabla t;
  t.agregar("empresas", [](Contexto&) { return TextoJson{R"(["ok"])"}; });
  t.agregar("nada", [](Contexto&) { return TextoJson::nulo(); });
  t.agregar("falla", [](Contexto&) -> Resultado { return fallo("Inicia sesión"); });
  t.agregar("lanza", [](Contexto&) -> Resultado { throw std::runtime_error("se rompió"); });
  t.agregar("conflicto", [](Contexto&) -> Resultado {
    // Built from finished JSON text, so the view receives an object. The sentence given to fallo
    // above arrives as a quoted JSON string instead.
    return std::unexpected(Fallo{R"({"equipo":"0.2.3","servidor":null,"accion":"revisar"})"});
  });
  // A thread id has no JSON form, so its hash is sent; the test computes the same hash on its own
  // thread and compares.
  t.agregar("hilo", [](Contexto&) { return TextoJson::de(Json(std::hash<std::thread::id>{}(std::this_thread::get_id()))); },
            Ejecucion::en_linea);
  return t;
}

// The order of the members matters: app is handed to the dispatcher, so it is built before it and
// destroyed after it.
struct Fixture : ::testing::Test {
  AppFalsa app;
  Despachador despachador{tabla_de_prueba(), app, std::make_shared<app::AppState>()};

  // Waits only when the call was accepted, because an unhandled one gets no answer and the wait
  // would fail. The recorder is shared with the call, so it stays valid for a task on another
  // thread.
  std::shared_ptr<RespuestaGrabada> llamar(std::string comando, std::string vista = "main", bool* manejada = nullptr) {
    auto r = std::make_shared<RespuestaGrabada>();
    Llamada l{std::move(comando), std::move(vista), Json::object(), "", {}, r};
    const bool m = despachador.despachar(std::move(l));
    if (manejada) *manejada = m;
    if (m) {
      EXPECT_TRUE(r->esperar());
    }
    return r;
  }
};

TEST_F(Fixture, SoloLaVistaPrincipalYElNombreExactoSeAtienden) {
  const struct {
    const char* comando;
    const char* vista;
    bool atendida;
  } casos[] = {
      {"empresas", "main", true},   {"empresas", "Main", false},  {"empresas", "main2", false},
      {"empresas", "", false},      {"Empresas", "main", false},  {"empresas ", "main", false},
      {"empresa", "main", false},   {"", "main", false},          {"EMPRESAS", "main", false},
  };
  for (const auto& c : casos) {
    // Starts as true, so a row that expects false passes only if llamar really wrote the result.
    bool manejada = true;
    auto r = llamar(c.comando, c.vista, &manejada);
    EXPECT_EQ(manejada, c.atendida) << c.comando << " / " << c.vista;
    if (!manejada) {
      EXPECT_EQ(r->finales, 0) << "nothing runs for an unhandled call";
    }
  }
  EXPECT_EQ(no_encontrado("empresas"), "Command empresas not found");
}

TEST_F(Fixture, RespuestasDeExitoYDeFallo) {
  const struct {
    const char* comando;
    bool ok;
    const char* valor;
  } casos[] = {
      {"empresas", true, R"(["ok"])"},
      {"nada", true, "null"},
      {"falla", false, R"("Inicia sesión")"},
      {"lanza", false, R"("se rompió")"},
      {"conflicto", false, R"({"equipo":"0.2.3","servidor":null,"accion":"revisar"})"},
  };
  // An exception thrown by a command is answered like a failure, with its what() text, and each
  // call is answered exactly once.
  for (const auto& c : casos) {
    auto r = llamar(c.comando);
    EXPECT_EQ(r->finales, 1) << c.comando;
    EXPECT_EQ(r->ok, c.ok) << c.comando;
    EXPECT_EQ(r->valor, c.valor) << c.comando;
  }
}

TEST_F(Fixture, LasTareasCorrenAparteYUnComandoEnLineaEnElHiloQueLlama) {
  auto r = llamar("hilo");
  EXPECT_EQ(r->valor, Json(std::hash<std::thread::id>{}(std::this_thread::get_id())).dump());
}

TEST(Despacho, DosLlamadasALaVezCorrenYSeRespondenAmbas) {
  // Each waits for the other: with calls run one after another this would never end.
  std::atomic<int> dentro = 0;
  Tabla t;
  t.agregar("espera", [&](Contexto&) {
    // Each call announces itself before waiting, so two calls that overlap both read 2. Run one
    // after another, the first would give up after ten seconds and answer 1, and the check on its
    // value would fail.
    ++dentro;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (dentro < 2 && std::chrono::steady_clock::now() < limite) std::this_thread::yield();
    return TextoJson::de(Json(dentro.load()));
  });
  AppFalsa app;
  Despachador d(std::move(t), app, std::make_shared<app::AppState>());
  auto a = std::make_shared<RespuestaGrabada>();
  auto b = std::make_shared<RespuestaGrabada>();
  ASSERT_TRUE(d.despachar(Llamada{"espera", "main", Json::object(), "", {}, a}));
  ASSERT_TRUE(d.despachar(Llamada{"espera", "main", Json::object(), "", {}, b}));
  // Both answers are awaited before the test returns, since the command holds a reference to the
  // local counter.
  ASSERT_TRUE(a->esperar());
  ASSERT_TRUE(b->esperar());
  EXPECT_EQ(a->valor, "2");
  EXPECT_EQ(b->valor, "2");
}

TEST(Sesion, SinSesionAbiertaElPoolEsInicieSesion) {
  app::AppState estado;
  const auto pool = pool_de_sesion(estado);
  ASSERT_FALSE(pool);
  EXPECT_EQ(pool.error(), "Inicia sesión");
}

}  // namespace
}  // namespace zulk::comandos
