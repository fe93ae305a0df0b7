// One libcurl easy handle per request; the body is kept as the pieces curl hands over.
#include "comun/http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>

#include "comun/sin_sigpipe.hpp"

namespace zulk::comun {

namespace {

bool exito(long estado) { return estado >= 200 && estado <= 299; }

struct Transferencia {
  CURL* curl = nullptr;
  Receptor* receptor = nullptr;
  const Plazo* plazo = nullptr;
  std::chrono::steady_clock::duration lectura{};  // zero: no limit
  std::chrono::steady_clock::time_point ultimo_dato = std::chrono::steady_clock::now();
  long estado = 0;
  bool iniciada = false;
  bool detenida = false;  // the receiver said stop

  bool iniciar() {
    iniciada = true;
    if (estado == 0) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &estado);
    curl_off_t largo = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &largo);
    const auto declarado = largo >= 0 ? std::optional(static_cast<std::uint64_t>(largo)) : std::nullopt;
    return receptor->inicio(estado, declarado);
  }
};

std::size_t recibir(char* datos, std::size_t tam, std::size_t n, void* usuario) {
  auto& t = *static_cast<Transferencia*>(usuario);
  const std::size_t largo = tam * n;
  t.ultimo_dato = std::chrono::steady_clock::now();
  if ((!t.iniciada && !t.iniciar()) || !t.receptor->pieza(std::string_view(datos, largo))) {
    t.detenida = true;
    return 0;  // stops the transfer
  }
  return largo;
}

// Also the read limit: curl's own low-speed check averages over seconds, this one does not.
int progreso(void* usuario, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& t = *static_cast<Transferencia*>(usuario);
  if (t.plazo->detenido()) return 1;
  return t.lectura.count() > 0 && std::chrono::steady_clock::now() - t.ultimo_dato > t.lectura ? 1 : 0;
}

bool valor_de_cabecera(std::string_view v) {
  return std::none_of(v.begin(), v.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

struct Lista {
  curl_slist* l = nullptr;
  ~Lista() { curl_slist_free_all(l); }
};

// The body kept under its caps: a 2xx body above its cap fails, of any other the cap's worth
// is kept and the rest not wanted.
class Acumulador final : public Receptor {
 public:
  explicit Acumulador(const Topes& topes) : topes_(topes) {}
  bool inicio(long estado, std::optional<std::uint64_t>) override {
    estado_visto = estado;
    tope_ = exito(estado) ? topes_.exito : topes_.error;
    exito_ = exito(estado);
    return true;
  }
  bool pieza(std::string_view datos) override {
    if (total_ + datos.size() > tope_) {
      (exito_ ? excedido : cortado) = true;
      return false;
    }
    piezas.emplace_back(datos);
    total_ += datos.size();
    return true;
  }
  std::vector<std::string> piezas;
  bool excedido = false;
  bool cortado = false;
  long estado_visto = 0;

 private:
  const Topes& topes_;
  std::size_t tope_ = 0;
  std::size_t total_ = 0;
  bool exito_ = false;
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
  // libcurl keeps the unreserved characters of RFC 3986 and writes %XX in capitals.
  std::unique_ptr<char, decltype(&curl_free)> r(
      curl_easy_escape(nullptr, valor.data(), static_cast<int>(valor.size())), &curl_free);
  if (!r) throw std::bad_alloc();
  return r.get();
}

std::string decodificar_porcentajes(std::string_view valor) {
  if (valor.empty()) return {};  // a length of 0 would have libcurl measure the text itself
  int largo = 0;
  std::unique_ptr<char, decltype(&curl_free)> r(
      curl_easy_unescape(nullptr, valor.data(), static_cast<int>(valor.size()), &largo), &curl_free);
  if (!r) throw std::bad_alloc();
  return std::string(r.get(), static_cast<std::size_t>(largo));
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

std::expected<long, FalloHttp> recibir_http(const OpcionesHttp& opciones, const OpcionesRecepcion& recepcion,
                                            const PeticionHttp& peticion, Receptor& receptor, const Plazo& plazo) {
  static std::once_flag iniciado;
  std::call_once(iniciado, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  const auto restante = plazo.restante();
  if (restante.count() <= 0) return std::unexpected(FalloHttp::plazo);

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return std::unexpected(FalloHttp::conexion);
  CURL* c = curl.get();
  Transferencia t;
  t.curl = c;
  t.receptor = &receptor;
  t.plazo = &plazo;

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
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, recepcion.solo_https ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(opciones.conexion, total).count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
  t.lectura = recepcion.lectura;
  if (!recepcion.ca.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, recepcion.ca.c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, recibir);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progreso);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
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
  if (t.estado == 0) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.estado);
  if (t.detenida) return std::unexpected(FalloHttp::incompleta);
  if (hecho != CURLE_OK) {
    // Cut by the operation's deadline rather than the request's own limit. curl's clock may
    // end the request a moment before ours: wait that out, so callers see the deadline passed.
    if (hecho == CURLE_OPERATION_TIMEDOUT && total < opciones.total) {
      (void)plazo.esperar(plazo.restante());
      return std::unexpected(FalloHttp::plazo);
    }
    if (plazo.vencido()) return std::unexpected(FalloHttp::plazo);
    if (t.estado != 0) return std::unexpected(FalloHttp::incompleta);
    // Connected, then no answer within the request's own limit: the other side is slow, not away.
    curl_off_t conectado = 0;
    if (hecho == CURLE_OPERATION_TIMEDOUT && curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &conectado) == CURLE_OK &&
        conectado > 0)
      return std::unexpected(FalloHttp::plazo);
    return std::unexpected(FalloHttp::conexion);
  }
  if (!t.iniciada && !t.iniciar()) return std::unexpected(FalloHttp::incompleta);
  return t.estado;
}

std::expected<RespuestaHttp, FalloHttp> enviar_http(const OpcionesHttp& opciones, const PeticionHttp& peticion,
                                                    const Topes& topes, const Plazo& plazo) {
  Acumulador cuerpo(topes);
  auto estado = recibir_http(opciones, {}, peticion, cuerpo, plazo);
  if (!estado && !cuerpo.cortado) return std::unexpected(cuerpo.excedido ? FalloHttp::tamano : estado.error());
  // An error body cut at its cap is an answer too: the part kept is enough.
  return RespuestaHttp{estado ? *estado : cuerpo.estado_visto, juntar_cuerpo(cuerpo.piezas)};
}

}  // namespace zulk::comun
