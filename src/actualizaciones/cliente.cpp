// The update server's client: the settings of this build, strict https, and the channel
// read under its cap.
#include "actualizaciones/cliente.hpp"

#include "actualizaciones/ajustes.hpp"
#include "actualizaciones/canal.hpp"

namespace zulk::actualizaciones {

namespace {

using namespace std::chrono_literals;

// The cap is checked before a piece is kept, so more than it is never held.
class CuerpoCanal final : public comun::Receptor {
 public:
  bool inicio(long estado, std::optional<std::uint64_t>) override { return estado == 200; }
  bool pieza(std::string_view datos) override {
    if (cuerpo.size() + datos.size() > tope_canal) {
      excedido = true;
      return false;
    }
    cuerpo.append(datos);
    return true;
  }
  std::string cuerpo;
  bool excedido = false;
};

}  // namespace

std::expected<ClienteActualizaciones, std::string_view> cliente_actualizaciones() {
  const AjustesCanal a = ajustes_canal();
  if (!a.base.starts_with("https://") || a.base.size() <= 8 || a.base.ends_with('/'))
    return std::unexpected(mensaje_canal);
  ClienteActualizaciones c;
  c.base = a.base;
  c.opciones.conexion = 10s;
  c.recepcion.solo_https = true;
  c.recepcion.ca = a.ca;
  c.recepcion.lectura = a.lectura;
  return c;
}

std::expected<std::string, std::string_view> leer_canal(const ClienteActualizaciones& cliente) {
  comun::OpcionesHttp opciones = cliente.opciones;
  opciones.total = 15s;
  CuerpoCanal cuerpo;
  const auto estado = comun::recibir_http(opciones, cliente.recepcion, {"GET", cliente.base + "/beta.json", {}, {}}, cuerpo,
                                          comun::Plazo::desde_ahora(15s));
  if (cuerpo.excedido) return std::unexpected(mensaje_verificacion);
  if (!estado || *estado != 200) return std::unexpected(mensaje_canal);
  return std::move(cuerpo.cuerpo);
}

}  // namespace zulk::actualizaciones
