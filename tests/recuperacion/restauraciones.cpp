// Restores through the real program whose process, or whose database server, is killed at a
// random instant: after the next start the server holds the whole state it had or the whole
// state of the file (compared by a fresh backup's decrypted streams), its logins match that
// state, and no company schema is left without its company.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "comun/carpeta_temporal.hpp"
#include "comun/contenido_respaldo.hpp"
#include "plataforma/uuid.hpp"
#include "recuperacion/servidor_programa.hpp"

namespace zulk::pruebas {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The instants come from this seed, so that a failure can be run again.
constexpr std::uint32_t semilla = 26;
constexpr int corridas = 20;
constexpr const char* segunda = "20100000002";

enum class Caida { programa, base };

// A backup's tables: header and decrypted COPY rows, the part a restore must bring back whole.
// The rows are sorted: a table written again keeps its rows, not their places.
using Tablas = std::vector<std::pair<std::string, std::string>>;

Tablas tablas_de(const fs::path& ruta) {
  Tablas r;
  for (auto& t : abrir_respaldo(ruta).tablas) {
    std::vector<std::string> filas;
    std::istringstream lineas(t.texto);
    for (std::string l; std::getline(lineas, l);) filas.push_back(std::move(l));
    std::sort(filas.begin(), filas.end());
    std::string texto;
    for (const auto& f : filas) texto += f + "\n";
    r.emplace_back(std::move(t.encabezado), std::move(texto));
  }
  return r;
}

// The tables whose content differs, each with both texts (cut short).
std::string diferencias(const Tablas& a, const Tablas& b) {
  if (a.size() != b.size()) return "table count";
  std::string r;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i])
      r += a[i].first + "\n" + a[i].second.substr(0, 2000) + "---\n" + b[i].second.substr(0, 2000) + "\n";
  return r;
}

class CaidaRestauracion : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::permissions(casa.ruta, fs::perms(0711));
    p = std::make_unique<Programa>(OpcionesPrograma{.home = casa.ruta});
    clave = preparar(*p);
    comprar(3);
    // About 12 MB of SUNAT files that barely compress, so that the load takes a while.
    auto c = superusuario(*p);
    ASSERT_TRUE(c.ejecutar("INSERT INTO public.sire_soportes (ruc, ejercicio, mes, libro, clase, origen, autor, archivos, contenido) "
                           "SELECT $1, 2024, 3, 'RCE', 'registro', 'SUNAT', 'prueba', '[]', "
                           "to_jsonb((SELECT string_agg(md5(random()::text || i || j), '') FROM generate_series(1, 25000) j)) "
                           "FROM generate_series(1, 12) i",
                           ruc));
    servidor[0] = respaldo(nullptr);
    empresa[0] = respaldo(ruc);
    // The second state: another user, another company and two more vouchers.
    ok(*p, "create_user", {{"username", "ana"}, {"password", "clave-de-ana"}, {"nombreCompleto", "Ana"}});
    ok(*p, "crear_empresa", {{"ruc", segunda},
                             {"nombre", "Segunda empresa"},
                             {"direccion", ""},
                             {"moneda", "PEN"},
                             {"ejercicio", 2024},
                             {"origen", "archivo"},
                             {"archivo", "10\tEfectivo\n101\tCaja\n1011\tCaja MN\n"}});
    comprar(2);
    servidor[1] = respaldo(nullptr);
    empresa[1] = respaldo(ruc);
    for (int i : {0, 1}) {
      tablas_servidor[i] = tablas_de(servidor[i]);
      tablas_empresa[i] = tablas_de(empresa[i]);
      huella_servidor[i] = verificar(servidor[i]);
      huella_empresa[i] = verificar(empresa[i]);
    }
    ASSERT_NE(diferencias(tablas_servidor[0], tablas_servidor[1]), "");
    ASSERT_NE(diferencias(tablas_empresa[0], tablas_empresa[1]), "");
  }

  void comprar(int n) {
    const auto diarios = subdiarios(*p);
    for (int i = 0; i < n; ++i) ok(*p, "contabilizar", compra(plataforma::Uuid::v4().texto(), diarios[0]));
  }
  fs::path respaldo(const json& r) {
    return ok(*p, "crear_respaldo", {{"carpeta", copias.ruta.string()}, {"clave", clave_respaldo}, {"ruc", r}})
        .get<std::string>();
  }
  std::string verificar(const fs::path& ruta) {
    return ok(*p, "verificar_respaldo", {{"ruta", ruta.string()}, {"clave", clave_respaldo}})["huella"];
  }

  // The restore of the file of state `i`: the whole server, or the first company replaced.
  std::pair<std::string, json> pedido(bool completa, int i) const {
    if (completa)
      return {"restaurar_respaldo",
              {{"ruta", servidor[i].string()}, {"clave", clave_respaldo}, {"huella", huella_servidor[i]},
               {"confirmacion", "RESTAURAR"}, {"password", clave}}};
    return {"restaurar_empresa",
            {{"avance", "__CHANNEL__:1"}, {"ruta", empresa[i].string()}, {"clave", clave_respaldo},
             {"huella", huella_empresa[i]}, {"confirmacion", ruc}, {"password", clave},
             {"destino", {{"ruc", ruc}, {"modo", "reemplazar"}, {"actual", "Empresa de prueba"}}}}};
  }

  // Logs in as the administrator, waiting while the database comes back or a killed restore
  // still holds its lock; whether it worked.
  bool entrar(const std::string& usuario, const std::string& password) {
    json r;
    for (auto fin = Reloj::now() + 60s; Reloj::now() < fin; std::this_thread::sleep_for(100ms)) {
      r = llamar(*p, "login", {{"username", usuario}, {"password", password}});
      if (r.contains("ok")) return true;
      if (r.contains("error") && r["error"] == "Credenciales incorrectas") return false;
    }
    ADD_FAILURE() << usuario << ": " << r.dump() << "\n" << p->registro();
    return false;
  }

  // Runs the restore and kills at `espera` (or never, when none is given); then brings the
  // program back and logs in again. Whether the restore answered success.
  bool restaurar(bool completa, int i, std::optional<std::chrono::microseconds> espera, Caida caida) {
    const auto [comando, argumentos] = pedido(completa, i);
    json r;
    std::thread hilo([&, comando = comando, argumentos = argumentos] { r = llamar(*p, comando, argumentos); });
    if (espera) {
      std::this_thread::sleep_for(*espera);
      if (caida == Caida::programa) {
        p->detener(SIGKILL);
      } else {
        const pid_t base = pid_del_servidor(*p);
        EXPECT_GT(base, 0);
        if (base > 0) ::kill(base, SIGKILL);
      }
    }
    hilo.join();
    if (!p->vivo()) {
      p = std::make_unique<Programa>(OpcionesPrograma{.home = casa.ruta});
      ok(*p, "bootstrap");
    }
    EXPECT_TRUE(entrar("admin", clave));
    return r.contains("ok");
  }

  // The state the server is in (0 or 1), judged by fresh backups; -1 when it is neither.
  int estado(bool completa) {
    const Tablas ahora = tablas_de(respaldo(completa ? json(nullptr) : json(ruc)));
    const auto& esperadas = completa ? tablas_servidor : tablas_empresa;
    for (int i : {0, 1})
      if (ahora == esperadas[i]) return i;
    ADD_FAILURE() << "neither state; differs from the first in\n"
                  << diferencias(ahora, esperadas[0]) << "and from the second in\n"
                  << diferencias(ahora, esperadas[1]);
    return -1;
  }

  // Ana exists only in the second state of a full restore; every company has its schema and no
  // schema lacks its company.
  void comprobar(bool completa, int i, const std::string& momento) {
    if (completa) {
      EXPECT_EQ(entrar("ana", "clave-de-ana"), i == 1) << momento;
      EXPECT_TRUE(entrar("admin", clave)) << momento;
    }
    auto c = superusuario(*p);
    auto r = c.ejecutar(
        "SELECT (SELECT string_agg(ruc, ',' ORDER BY ruc) FROM public.empresas), "
        "(SELECT string_agg(substr(nspname, 9), ',' ORDER BY nspname) FROM pg_namespace WHERE nspname LIKE 'empresa\\_%')");
    ASSERT_TRUE(r) << momento;
    EXPECT_EQ(r->texto(0, 0), r->texto(0, 1)) << momento;
  }

  void caer(bool completa, Caida caida) {
    // One whole restore of the state it is in, to learn how long one takes.
    const auto inicio = Reloj::now();
    ASSERT_TRUE(restaurar(completa, 1, std::nullopt, caida));
    const auto duracion = std::chrono::duration_cast<std::chrono::microseconds>(Reloj::now() - inicio);
    int actual = estado(completa);
    ASSERT_EQ(actual, 1);
    std::mt19937 azar(semilla + (completa ? 0 : 2) + (caida == Caida::base ? 1 : 0));
    std::uniform_int_distribution<std::int64_t> instante(0, duracion.count());
    int nuevos = 0, viejos = 0;
    for (int k = 0; k < corridas; ++k) {
      const int destino = 1 - actual;
      const std::string momento = "run " + std::to_string(k);
      const bool hecho = restaurar(completa, destino, std::chrono::microseconds(instante(azar)), caida);
      const int ahora = estado(completa);
      ASSERT_NE(ahora, -1) << momento;
      // A restore that answered success has landed.
      if (hecho) {
        EXPECT_EQ(ahora, destino) << momento;
      }
      comprobar(completa, ahora, momento);
      (ahora == destino ? nuevos : viejos)++;
      actual = ahora;
    }
    std::printf("%s restore of %.0f ms, %s killed %d times: %d new states, %d old\n", completa ? "full" : "company",
                duracion.count() / 1000.0, caida == Caida::programa ? "program" : "database server", corridas, nuevos,
                viejos);
    EXPECT_GT(viejos, 0) << "some kills must come before the commit";
  }

  CarpetaTemporal casa{"zulk-caida-restauracion-"};
  CarpetaTemporal copias{"zulk-caida-copias-"};
  std::unique_ptr<Programa> p;
  std::string clave;
  fs::path servidor[2], empresa[2];
  Tablas tablas_servidor[2], tablas_empresa[2];
  std::string huella_servidor[2], huella_empresa[2];
};

TEST_F(CaidaRestauracion, ElProgramaMuereDuranteUnaRestauracionCompleta) { caer(true, Caida::programa); }
TEST_F(CaidaRestauracion, LaBaseMuereDuranteUnaRestauracionCompleta) { caer(true, Caida::base); }
TEST_F(CaidaRestauracion, ElProgramaMuereDuranteUnaRestauracionDeEmpresa) { caer(false, Caida::programa); }
TEST_F(CaidaRestauracion, LaBaseMuereDuranteUnaRestauracionDeEmpresa) { caer(false, Caida::base); }

}  // namespace
}  // namespace zulk::pruebas
