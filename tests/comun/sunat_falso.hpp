// The loopback SUNAT of tests/fakes/sunat.mjs, run for one test: the scenario written to a
// file, the three service roots pointed at it, and its request log read back.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "comun/carpeta_temporal.hpp"

extern char** environ;

namespace zulk::pruebas {

class SunatFalso {
 public:
  // `escenario`: {"METHOD /path": [answers...]} as the fake reads it.
  explicit SunatFalso(const nlohmann::json& escenario) {
    std::ofstream(carpeta_.ruta / "escenario.json") << escenario.dump();
    int tubo[2];
    if (pipe(tubo) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_adddup2(&acciones, tubo[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&acciones, tubo[0]);
    const std::string guion = std::string(ZULK_FUENTES) + "/tests/fakes/sunat.mjs";
    const std::string escenario_ruta = (carpeta_.ruta / "escenario.json").string();
    registro_ = (carpeta_.ruta / "registro.jsonl").string();
    std::vector<std::string> argv = {"node", guion, "--escenario", escenario_ruta, "--registro", registro_};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, "node", &acciones, nullptr, args.data(), environ) != 0) throw std::runtime_error("node");
    posix_spawn_file_actions_destroy(&acciones);
    close(tubo[1]);
    FILE* salida = fdopen(tubo[0], "r");
    char linea[256] = {};
    if (!salida || !fgets(linea, sizeof linea, salida)) throw std::runtime_error("the fake SUNAT did not start");
    fclose(salida);
    url_ = linea;
    while (!url_.empty() && (url_.back() == '\n' || url_.back() == '\r')) url_.pop_back();
    for (const char* v : {"ZULK_SUNAT_SEGURIDAD", "ZULK_SUNAT_SIRE", "ZULK_SUNAT_CONTRIBUYENTE"}) setenv(v, url_.c_str(), 1);
  }
  SunatFalso(const SunatFalso&) = delete;
  ~SunatFalso() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

  const std::string& url() const { return url_; }

  // The requests received so far, in order.
  std::vector<nlohmann::json> registro() const {
    std::vector<nlohmann::json> r;
    std::ifstream f(registro_);
    for (std::string l; std::getline(f, l);)
      if (!l.empty()) r.push_back(nlohmann::json::parse(l));
    return r;
  }
  std::vector<std::string> rutas() const {
    std::vector<std::string> r;
    for (const auto& l : registro()) r.push_back(l["metodo"].get<std::string>() + " " + l["ruta"].get<std::string>());
    return r;
  }

 private:
  CarpetaTemporal carpeta_{"zulk-prueba-sunat-"};
  std::string registro_;
  std::string url_;
  pid_t pid_ = -1;
};

}  // namespace zulk::pruebas
