// One libcurl easy handle per request; the body is kept as the pieces curl hands over.
#include "comun/http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "comun/sin_sigpipe.hpp"

namespace zulk::comun {

namespace {

struct Recepcion {
  CURL* curl = nullptr;
  const Topes* topes = nullptr;
  const Plazo* plazo = nullptr;
  std::vector<std::string> piezas;
  std::size_t total = 0;
  long estado = 0;
  bool excedido = false;  // a success body passed its cap
  bool cortado = false;   // an error body reached its cap: the rest is not wanted
};

bool exito(long estado) { return estado >= 200 && estado <= 299; }

std::size_t recibir(char* datos, std::size_t tam, std::size_t n, void* usuario) {
  auto& r = *static_cast<Recepcion*>(usuario);
  const std::size_t largo = tam * n;
  if (r.estado == 0) curl_easy_getinfo(r.curl, CURLINFO_RESPONSE_CODE, &r.estado);
  const std::size_t tope = exito(r.estado) ? r.topes->exito : r.topes->error;
  if (r.total + largo > tope) {
    (exito(r.estado) ? r.excedido : r.cortado) = true;
    return 0;  // stops the transfer
  }
  r.piezas.emplace_back(datos, largo);
  r.total += largo;
  return largo;
}

int progreso(void* usuario, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Recepcion*>(usuario)->plazo->detenido() ? 1 : 0;
}

bool valor_de_cabecera(std::string_view v) {
  return std::none_of(v.begin(), v.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

struct Lista {
  curl_slist* l = nullptr;
  ~Lista() { curl_slist_free_all(l); }
};

}  // namespace

std::string juntar_cuerpo(const std::vector<std::string>& piezas) {
  std::size_t total = 0;
  for (const auto& p : piezas) total += p.size();
  std::string cuerpo;
  cuerpo.reserve(total);
  for (const auto& p : piezas) cuerpo += p;
  return cuerpo;
}

std::string codificar_url(std::string_view valor) {
  static constexpr char cifras[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(valor.size());
  for (const char c : valor) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~') {
      r += c;
    } else {
      r += '%';
      r += cifras[b >> 4];
      r += cifras[b & 15];
    }
  }
  return r;
}

std::string codificar_pares(const Pares& pares) {
  std::string r;
  for (const auto& [clave, valor] : pares) {
    if (!r.empty()) r += '&';
    r += codificar_url(clave);
    r += '=';
    r += codificar_url(valor);
  }
  return r;
}

std::expected<RespuestaHttp, FalloHttp> enviar_http(const OpcionesHttp& opciones, const PeticionHttp& peticion,
                                                    const Topes& topes, const Plazo& plazo) {
  static std::once_flag iniciado;
  std::call_once(iniciado, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  const auto restante = plazo.restante();
  if (restante.count() <= 0) return std::unexpected(FalloHttp::plazo);

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return std::unexpected(FalloHttp::conexion);
  CURL* c = curl.get();
  Recepcion r;
  r.curl = c;
  r.topes = &topes;
  r.plazo = &plazo;

  Lista cabeceras;
  for (const auto& [nombre, valor] : peticion.cabeceras) {
    if (!valor_de_cabecera(nombre) || !valor_de_cabecera(valor)) return std::unexpected(FalloHttp::conexion);
    const std::string linea = nombre + ": " + valor;
    curl_slist* nueva = curl_slist_append(cabeceras.l, linea.c_str());
    if (!nueva) return std::unexpected(FalloHttp::conexion);
    cabeceras.l = nueva;
  }
  const auto total = std::min(opciones.total, restante);
  curl_easy_setopt(c, CURLOPT_URL, peticion.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(opciones.conexion, total).count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, recibir);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progreso);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &r);
  if (cabeceras.l) curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabeceras.l);
  if (!opciones.agente.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, opciones.agente.c_str());
  if (peticion.metodo == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, peticion.cuerpo.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(peticion.cuerpo.size()));
  } else if (peticion.metodo != "GET") {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, peticion.metodo.c_str());
  }

  const SinSigpipe sin_sigpipe;
  const CURLcode hecho = curl_easy_perform(c);
  if (r.estado == 0) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.estado);
  if (hecho != CURLE_OK && !r.cortado) {
    if (r.excedido) return std::unexpected(FalloHttp::tamano);
    // Cut by the operation's deadline rather than the request's own limit.
    if (plazo.vencido() || (hecho == CURLE_OPERATION_TIMEDOUT && total < opciones.total))
      return std::unexpected(FalloHttp::plazo);
    return std::unexpected(r.estado != 0 ? FalloHttp::incompleta : FalloHttp::conexion);
  }
  RespuestaHttp respuesta;
  respuesta.estado = r.estado;
  respuesta.cuerpo = juntar_cuerpo(r.piezas);
  return respuesta;
}

}  // namespace zulk::comun
