// A definitive register of about 24 MB through the transport that the page speaks in the
// browser runs: the HTTP request and its body limit, the argument reader fed as the bytes
// arrive, and the dispatcher; the register is archived. One more byte of file is refused with
// the register's own message, after the transport let its body through.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

#include "comun/programa.hpp"
#include "plataforma/sin_ventana.hpp"
#include "sire/definitivos.hpp"
#include "sire/entorno_mes.hpp"

namespace zulk::pruebas {
namespace {

const std::string token(64, 'a');

class Transporte : public PruebaMes {
 protected:
  // One call of `archivar_sire` as the page makes it, over a socket pair served by the
  // headless transport; the reply's final line.
  nlohmann::json archivar_por_http(const Json& archivo) {
    const std::string cuerpo = Json{{"periodo", periodo()}, {"libro", "RCE"}, {"anterior", ultima()},
                                    {"archivo", archivo}, {"constancia", nullptr}}.dump();
    int par[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par), 0);
    plataforma::PuenteHttp puente(token, 1, std::shared_ptr<comandos::Despachador>(std::shared_ptr<void>(),
                                                                                   &admin().despachador()));
    std::thread servidor([&] { puente.atender(par[0]); });
    Descriptor cliente(par[1]);
    const std::string cabecera = "POST /invocar/archivar_sire HTTP/1.1\r\nHost: 127.0.0.1:1\r\nX-Zulk-Token: " + token +
                                 "\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(cuerpo.size()) + "\r\n\r\n";
    EXPECT_TRUE(enviar_todo(cliente.get(), cabecera) && enviar_todo(cliente.get(), cuerpo));
    const std::string respuesta = leer_respuesta(cliente.get(), true, std::chrono::seconds(120));
    cliente = Descriptor();
    servidor.join();
    return final_de(respuesta);
  }

  // A purchase register of exactly `bytes` bytes: rows of some 1,000 bytes, the last one
  // padded to the size.
  static std::string registro_de(std::size_t bytes) {
    std::string txt;
    for (int i = 1;; ++i) {
      const std::string fila = compra_de({{3, "CAR" + std::to_string(i)}, {9, std::to_string(i)},
                                          {13, "PROVEEDOR " + std::string(900, 'X')}}) + "\n";
      if (txt.size() + 2 * fila.size() > bytes) {
        const std::size_t falta = bytes - txt.size() - fila.size();
        return txt + compra_de({{3, "CAR" + std::to_string(i)}, {9, std::to_string(i)},
                                {13, "PROVEEDOR " + std::string(900 + falta, 'X')}}) + "\n";
      }
      txt += fila;
    }
  }
};

TEST_F(Transporte, UnRegistroDe24MBPasaYUnoMayorSeRechaza) {
  // The largest file whose base64 fits the parts' limit, and one byte more.
  const std::size_t mayor = sire::maximo_base64_partes / 4 * 3;
  const std::string txt = registro_de(mayor);
  ASSERT_EQ(txt.size(), mayor);
  const auto r = archivar_por_http(parte(nombre_registro(Libro::RCE, true), txt));
  ASSERT_TRUE(r.contains("ok")) << r.dump().substr(0, 500);
  EXPECT_EQ(uno("SELECT jsonb_array_length(contenido -> 'documentos')::text FROM public.sire_soportes WHERE id = $1",
                ultima()),
            std::to_string(std::count(txt.begin(), txt.end(), '\n')));
  EXPECT_EQ(uno("SELECT count(*)::text FROM public.sire_anotados WHERE ruc = $1", std::string(ruc)),
            std::to_string(std::count(txt.begin(), txt.end(), '\n')));

  const std::string antes = ultima();
  const auto grande = archivar_por_http(parte(nombre_registro(Libro::RCE, true), registro_de(mayor + 1)));
  EXPECT_EQ(grande, (nlohmann::json{{"error", "El archivo está vacío o supera 24 MB"}}));
  EXPECT_EQ(ultima(), antes);
}

}  // namespace
}  // namespace zulk::pruebas
