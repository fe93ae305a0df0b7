// A streaming writer of compact JSON for the migration's fingerprints and previews: texts are
// defined to the byte, so that the same data always hashes the same.
#pragma once

#include <array>
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zulk::migracion {

// Where written bytes go, through a buffer of 8192 bytes.
class Salida {
 public:
  virtual ~Salida() = default;
  void poner(std::string_view bytes);
  void poner(char byte) {
    if (usado_ == buffer_.size()) vaciar();
    buffer_[usado_++] = byte;
  }
  void vaciar();

 protected:
  virtual void entregar(std::string_view bytes) = 0;

 private:
  std::array<char, 8192> buffer_{};
  std::size_t usado_ = 0;
};

class SalidaTexto : public Salida {
 public:
  explicit SalidaTexto(std::string& destino) : destino_(destino) {}
  ~SalidaTexto() override { vaciar(); }

 private:
  void entregar(std::string_view bytes) override { destino_.append(bytes); }
  std::string& destino_;
};

// SHA-256 of everything written; the text itself is never held.
class SalidaSha256 : public Salida {
 public:
  SalidaSha256();
  ~SalidaSha256() override;
  // 64 lower-case hexadecimal digits; the output ends here.
  std::string hexadecimal();

 private:
  void entregar(std::string_view bytes) override;
  struct Contexto;
  std::unique_ptr<Contexto> contexto_;
};

// Members and elements are separated as they come; strings escape only '"', '\' and the
// controls below U+0020 (\b \t \n \f \r, else \u00xx); all else is written as its UTF-8.
class EscritorJson {
 public:
  explicit EscritorJson(Salida& salida) : s_(salida) {}

  void objeto() { abrir('{'); }
  void fin_objeto() { cerrar('}'); }
  void lista() { abrir('['); }
  void fin_lista() { cerrar(']'); }
  void clave(std::string_view nombre);
  void texto(std::string_view valor);
  void entero(std::int64_t valor) { numero(valor); }
  void natural(std::uint64_t valor) { numero(valor); }
  void logico(bool valor);
  void nulo();
  // A JSON value: object members in byte order of their names (as nlohmann keeps them).
  void valor(const nlohmann::json& valor);

  // An array of texts or of integers; an object of texts.
  template <class L>
  void textos(const L& lista) {
    lista_de(lista, [&](const std::string& t) { texto(t); });
  }
  void textos(const std::map<std::string, std::string>& mapa);
  template <class T>
  void numeros(const std::vector<T>& lista) {
    lista_de(lista, [&](T n) { numero(n); });
  }

  // Shorthands for a member.
  void texto(std::string_view nombre, std::string_view valor) {
    clave(nombre);
    texto(valor);
  }
  void natural(std::string_view nombre, std::uint64_t valor) {
    clave(nombre);
    natural(valor);
  }

 private:
  template <class T>
  void numero(T valor);
  template <class L, class F>
  void lista_de(const L& lista, F&& poner) {
    this->lista();
    for (const auto& e : lista) poner(e);
    fin_lista();
  }
  void separar();
  void abrir(char c);
  void cerrar(char c);
  void cadena(std::string_view s);
  Salida& s_;
  bool coma_ = false;
};

// The compact JSON text of a value, as EscritorJson writes it, and its fingerprint: the
// lower-case hexadecimal SHA-256 of that text.
std::string texto_json(const nlohmann::json& valor);
std::string huella_json(const nlohmann::json& valor);

}  // namespace zulk::migracion
