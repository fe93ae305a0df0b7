// The command table and the dispatcher every transport hands the page's calls to.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/estado.hpp"
#include "comandos/llamada.hpp"
#include "plataforma/aplicacion.hpp"

namespace zulk::comandos {

// What a command's work receives: the call itself and the injected parameters.
struct Contexto {
  const Llamada& llamada;
  plataforma::Aplicacion& app;
  std::shared_ptr<app::AppState> estado;
  const std::string& comando() const { return llamada.comando; }
};

using Trabajo = std::function<Resultado(Contexto&)>;

enum class Ejecucion { tarea, en_linea };

class Tabla {
 public:
  void agregar(std::string nombre, Trabajo trabajo, Ejecucion ejecucion = Ejecucion::tarea);
  const std::pair<Trabajo, Ejecucion>* buscar(std::string_view nombre) const;
  std::size_t size() const { return entradas_.size(); }

 private:
  std::unordered_map<std::string, std::pair<Trabajo, Ejecucion>> entradas_;
};

// Every subsystem registers its commands here; the list of registrars is in despacho.cpp.
Tabla tabla_de_comandos();

class Despachador {
 public:
  Despachador(Tabla tabla, plataforma::Aplicacion& app, std::shared_ptr<app::AppState> estado);
  ~Despachador();

  // Takes one call. Returns false when it was not handled (another view, unknown name);
  // the transport then answers "Command NAME not found". Never blocks on the command.
  bool despachar(Llamada llamada);

  // Waits for the running command tasks; used at exit by the transports.
  void detener();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The failure text a transport sends for a call it does not pass on.
std::string no_encontrado(std::string_view comando);

}  // namespace zulk::comandos
