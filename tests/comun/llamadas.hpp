// Test doubles for calling commands through the dispatcher exactly as a transport does.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comandos/despacho.hpp"

namespace zulk::pruebas {

class RespuestaGrabada : public comandos::Respuesta {
 public:
  void avance(std::string_view a) override {
    std::lock_guard l(m_);
    avances.emplace_back(a);
  }
  void terminar(bool ok_, std::string_view v) override {
    std::lock_guard l(m_);
    ++finales;
    ok = ok_;
    valor = v;
    cv_.notify_all();
  }
  bool esperar(std::chrono::seconds limite = std::chrono::seconds(60)) {
    std::unique_lock l(m_);
    return cv_.wait_for(l, limite, [&] { return finales > 0; });
  }
  std::vector<std::string> avances;
  int finales = 0;
  bool ok = false;
  std::string valor;

 private:
  std::mutex m_;
  std::condition_variable cv_;
};

class AppFalsa : public plataforma::Aplicacion {
 public:
  explicit AppFalsa(std::filesystem::path datos = "/nonexistent", std::filesystem::path local = "/nonexistent")
      : datos_(std::move(datos)), local_(std::move(local)) {}
  std::expected<std::filesystem::path, std::string> carpeta_datos() const override { return datos_; }
  std::expected<std::filesystem::path, std::string> carpeta_local() const override { return local_; }
  std::expected<void, std::string> icono_ventana(const std::string&, std::span<const unsigned char>) override {
    return {};
  }
  std::expected<bool, std::string> icono_bandeja(const std::string&, std::span<const unsigned char>) override {
    return false;
  }
  void salir(int codigo) override { codigo_salida = codigo; }
  bool escritorio() const override { return false; }

  std::atomic<int> codigo_salida{-1};  // what the last exit request asked for; -1: none

 private:
  std::filesystem::path datos_, local_;
};

struct Contestacion {
  bool ok;
  std::string valor;  // JSON text
};

// One call as the page makes it; "not handled" comes back as the transport's answer.
inline Contestacion llamar(comandos::Despachador& d, std::string comando,
                           comandos::Json argumentos = comandos::Json::object()) {
  auto r = std::make_shared<RespuestaGrabada>();
  const std::string nombre = comando;
  if (!d.despachar(comandos::Llamada{std::move(comando), "main", std::move(argumentos), "", {}, r}))
    return {false, comandos::Json(comandos::no_encontrado(nombre)).dump()};
  if (!r->esperar()) return {false, "\"(no answer)\""};
  return {r->ok, r->valor};
}

}  // namespace zulk::pruebas
