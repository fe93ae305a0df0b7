// The buffered sinks and the compact JSON writer.
#include "migracion/escritor_json.hpp"

#include <openssl/evp.h>

#include <charconv>
#include <stdexcept>

namespace zulk::migracion {

void Salida::poner(std::string_view bytes) {
  while (!bytes.empty()) {
    if (usado_ == buffer_.size()) vaciar();
    const std::size_t n = std::min(bytes.size(), buffer_.size() - usado_);
    bytes.copy(buffer_.data() + usado_, n);
    usado_ += n;
    bytes.remove_prefix(n);
  }
}

void Salida::vaciar() {
  if (usado_ == 0) return;
  entregar(std::string_view(buffer_.data(), usado_));
  usado_ = 0;
}

struct SalidaSha256::Contexto {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Contexto() { EVP_MD_CTX_free(md); }
};

SalidaSha256::SalidaSha256() : contexto_(std::make_unique<Contexto>()) {
  if (!contexto_->md || EVP_DigestInit_ex(contexto_->md, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 unavailable");
}

SalidaSha256::~SalidaSha256() = default;

void SalidaSha256::entregar(std::string_view bytes) { EVP_DigestUpdate(contexto_->md, bytes.data(), bytes.size()); }

std::string SalidaSha256::hexadecimal() {
  vaciar();
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_DigestFinal_ex(contexto_->md, d, &n);
  static constexpr char cifras[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < n; ++i) {
    hex += cifras[d[i] >> 4];
    hex += cifras[d[i] & 15];
  }
  return hex;
}

void EscritorJson::separar() {
  if (coma_) s_.poner(',');
}

void EscritorJson::abrir(char c) {
  separar();
  s_.poner(c);
  coma_ = false;
}

void EscritorJson::cerrar(char c) {
  s_.poner(c);
  coma_ = true;
}

void EscritorJson::clave(std::string_view nombre) {
  separar();
  cadena(nombre);
  s_.poner(':');
  coma_ = false;
}

void EscritorJson::cadena(std::string_view t) {
  s_.poner('"');
  std::size_t desde = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    s_.poner(t.substr(desde, i - desde));
    desde = i + 1;
    switch (c) {
      case '"': s_.poner("\\\""); break;
      case '\\': s_.poner("\\\\"); break;
      case '\b': s_.poner("\\b"); break;
      case '\t': s_.poner("\\t"); break;
      case '\n': s_.poner("\\n"); break;
      case '\f': s_.poner("\\f"); break;
      case '\r': s_.poner("\\r"); break;
      default: {
        static constexpr char cifras[] = "0123456789abcdef";
        const char u[] = {'\\', 'u', '0', '0', cifras[c >> 4], cifras[c & 15]};
        s_.poner(std::string_view(u, sizeof u));
      }
    }
  }
  s_.poner(t.substr(desde));
  s_.poner('"');
}

void EscritorJson::texto(std::string_view valor) {
  separar();
  cadena(valor);
  coma_ = true;
}

template <class T>
void EscritorJson::numero(T valor) {
  separar();
  char b[24];
  const auto r = std::to_chars(b, b + sizeof b, valor);
  s_.poner(std::string_view(b, static_cast<std::size_t>(r.ptr - b)));
  coma_ = true;
}
template void EscritorJson::numero(std::int64_t);
template void EscritorJson::numero(std::uint64_t);
template void EscritorJson::numero(std::int32_t);

void EscritorJson::textos(const std::map<std::string, std::string>& mapa) {
  objeto();
  for (const auto& [k, v] : mapa) texto(k, v);
  fin_objeto();
}

void EscritorJson::logico(bool valor) {
  separar();
  s_.poner(valor ? "true" : "false");
  coma_ = true;
}

void EscritorJson::nulo() {
  separar();
  s_.poner("null");
  coma_ = true;
}

void EscritorJson::valor(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::object:
      objeto();
      for (const auto& [k, x] : v.items()) {
        clave(k);
        valor(x);
      }
      fin_objeto();
      break;
    case nlohmann::json::value_t::array:
      lista();
      for (const auto& x : v) valor(x);
      fin_lista();
      break;
    case nlohmann::json::value_t::string: texto(v.get_ref<const std::string&>()); break;
    case nlohmann::json::value_t::boolean: logico(v.get<bool>()); break;
    case nlohmann::json::value_t::number_integer: entero(v.get<std::int64_t>()); break;
    case nlohmann::json::value_t::number_unsigned: natural(v.get<std::uint64_t>()); break;
    case nlohmann::json::value_t::number_float:
      separar();
      s_.poner(v.dump());
      coma_ = true;
      break;
    default: nulo(); break;
  }
}

std::string texto_json(const nlohmann::json& valor) {
  std::string t;
  {
    SalidaTexto s(t);
    EscritorJson(s).valor(valor);
  }
  return t;
}

std::string huella_json(const nlohmann::json& valor) {
  SalidaSha256 sha;
  EscritorJson(sha).valor(valor);
  return sha.hexadecimal();
}

}  // namespace zulk::migracion
