// Outgoing HTTP on libcurl: no redirects, http and https only (or https alone), a time limit
// for connecting and one for the whole request, and bodies read under their cap as they
// arrive, or handed piece by piece to a receiver.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comun/plazo.hpp"

namespace zulk::comun {

using Pares = std::vector<std::pair<std::string, std::string>>;

// One buffer of exactly the received size, the pieces copied in order.
std::string juntar_cuerpo(const std::vector<std::string>& piezas);

// Percent-encoding of a query or form value: every byte but A-Z a-z 0-9 - . _ ~.
std::string codificar_url(std::string_view valor);
// Each %XX decoded once, as the page's paths arrive; an escape that is not two hexadecimal
// digits stays as sent.
std::string decodificar_porcentajes(std::string_view valor);
// "k=v&k2=v2" with keys and values encoded, in the given order.
std::string codificar_pares(const Pares& pares);

struct OpcionesHttp {
  std::chrono::milliseconds conexion{10'000};
  std::chrono::milliseconds total{45'000};
  std::string agente;  // User-Agent; none when empty
};

// What a streamed transfer may ask beyond that.
struct OpcionesRecepcion {
  bool solo_https = false;
  std::string ca;  // a CA file trusted instead of the system's; the system's when empty
  std::chrono::seconds lectura{0};  // the longest wait for more data (the answer's head first); none when 0
};

struct PeticionHttp {
  std::string metodo = "GET";
  std::string url;  // with its query already encoded
  Pares cabeceras;
  std::string cuerpo;  // sent for POST
};

struct Topes {
  std::size_t exito;  // a 2xx body above this fails
  std::size_t error;  // of any other body this much is kept, the rest not read
};

enum class FalloHttp {
  conexion,    // no connection: refused, unreachable, TLS, or none made within its limit
  tamano,      // a 2xx body above its cap
  incompleta,  // the body broke off
  plazo,       // the operation's deadline passed, it was stopped, or no status came in time
};

struct RespuestaHttp {
  long estado = 0;
  std::string cuerpo;
};

std::expected<RespuestaHttp, FalloHttp> enviar_http(const OpcionesHttp& opciones, const PeticionHttp& peticion,
                                                    const Topes& topes, const Plazo& plazo);

// Takes a body as it arrives. `inicio` comes once, before the first piece (or at the end of
// an empty body), with the status and the declared length; false from either stops the
// transfer, which then fails as `incompleta` (the receiver knows why).
class Receptor {
 public:
  virtual ~Receptor() = default;
  virtual bool inicio(long estado, std::optional<std::uint64_t> declarado) = 0;
  virtual bool pieza(std::string_view datos) = 0;
};

// The status of a response whose body went whole to `receptor`.
std::expected<long, FalloHttp> recibir_http(const OpcionesHttp& opciones, const OpcionesRecepcion& recepcion,
                                            const PeticionHttp& peticion, Receptor& receptor, const Plazo& plazo);

}  // namespace zulk::comun
