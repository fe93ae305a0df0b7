// The real headless program for tests that speak HTTP to it from outside: start it with a
// fresh ZULK_HOME, send raw bytes, read answers, watch its memory, kill it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "plataforma/descriptor.hpp"

namespace zulk::pruebas {

using Reloj = std::chrono::steady_clock;
using plataforma::Descriptor;

struct OpcionesPrograma {
  std::optional<rlim_t> descriptores{};  // RLIMIT_NOFILE of the program
  std::filesystem::path home{};        // empty: a new temporary folder, removed at the end
  std::vector<std::pair<std::string, std::string>> entorno{};
  std::string binario = "zulk";  // in the build folder
};

class Programa {
 public:
  explicit Programa(OpcionesPrograma o = {}) {
    propio_ = o.home.empty();
    home_ = propio_ ? crear_home() : o.home;
    int salida[2];
    if (pipe2(salida, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const std::string binario = std::string(ZULK_CONSTRUCCION) + "/" + o.binario;
    const std::string errores = (home_ / "stderr.log").string();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(salida[1], 1);
      const int e = open(errores.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (e >= 0) dup2(e, 2);
      setenv("ZULK_HOME", home_.c_str(), 1);
      for (const auto& [k, v] : o.entorno) setenv(k.c_str(), v.c_str(), 1);
      if (o.descriptores) {
        rlimit r{*o.descriptores, *o.descriptores};
        setrlimit(RLIMIT_NOFILE, &r);
      }
      execl(binario.c_str(), binario.c_str(), "--headless", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(salida[1]);
    Descriptor lectura(salida[0]);
    std::string linea;
    const auto fin = Reloj::now() + std::chrono::seconds(60);
    while (linea.find('\n') == std::string::npos) {
      pollfd p{lectura.get(), POLLIN, 0};
      if (Reloj::now() > fin || poll(&p, 1, 1000) < 0) break;
      char c[256];
      const ssize_t n = p.revents ? read(lectura.get(), c, sizeof c) : 0;
      if (p.revents && n <= 0) break;
      linea.append(c, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    }
    std::smatch m;
    if (!std::regex_search(linea, m, std::regex(R"(http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{64}))")))
      throw std::runtime_error("the program announced no address: " + linea + "\n" + registro());
    puerto = static_cast<std::uint16_t>(std::stoi(m[1]));
    token = m[2];
    salida_ = std::move(lectura);
  }
  Programa(const Programa&) = delete;
  ~Programa() {
    detener(SIGTERM);
    std::error_code ec;
    if (propio_) std::filesystem::remove_all(home_, ec);
  }

  // Ends the program with `senal` and waits for it; returns its wait status.
  int detener(int senal) {
    if (pid_ <= 0) return estado_;
    kill(pid_, senal);
    const auto fin = Reloj::now() + std::chrono::seconds(30);
    while (waitpid(pid_, &estado_, WNOHANG) == 0) {
      if (Reloj::now() > fin) kill(pid_, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    return estado_;
  }
  bool vivo() { return pid_ > 0 && waitpid(pid_, &estado_, WNOHANG) == 0; }
  // Waits for the program to end by itself; its wait status, or none when it still runs.
  std::optional<int> esperar_fin(std::chrono::seconds limite) {
    const auto fin = Reloj::now() + limite;
    while (pid_ > 0) {
      if (waitpid(pid_, &estado_, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      if (Reloj::now() > fin) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return estado_;
  }
  pid_t pid() const { return pid_; }
  const std::filesystem::path& home() const { return home_; }
  std::string registro() const {
    std::ifstream f(home_ / "stderr.log");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // Peak resident memory in KiB since the last reset.
  long pico_kib() const { return campo_estado("VmHWM:"); }
  void reiniciar_pico() const { std::ofstream(fmt_proc("clear_refs")) << "5"; }

  std::string anfitrion() const { return "127.0.0.1:" + std::to_string(puerto); }

  // The head of a command call with the program's own Host, token and Content-Length.
  std::string cabecera(std::string_view comando, std::size_t largo, bool con_token = true,
                       std::string_view mas = "") const {
    std::string h = "POST /invocar/" + std::string(comando) + " HTTP/1.1\r\nHost: " + anfitrion() + "\r\n";
    if (con_token) h += "X-Zulk-Token: " + token + "\r\n";
    h += "Content-Type: application/json\r\nContent-Length: " + std::to_string(largo) + "\r\n";
    return h + std::string(mas) + "\r\n";
  }

  std::uint16_t puerto = 0;
  std::string token;

 private:
  static std::filesystem::path crear_home() {
    std::string plantilla = (std::filesystem::temp_directory_path() / "zulk-programa-XXXXXX").string();
    if (!mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
    // As root the database account must pass through to pgdata.
    std::filesystem::permissions(plantilla, std::filesystem::perms(0711));
    return plantilla;
  }
  std::string fmt_proc(std::string_view archivo) const {
    return "/proc/" + std::to_string(pid_) + "/" + std::string(archivo);
  }
  long campo_estado(std::string_view campo) const {
    std::ifstream f(fmt_proc("status"));
    for (std::string l; std::getline(f, l);)
      if (l.starts_with(campo)) return std::stol(l.substr(campo.size()));
    return -1;
  }

  bool propio_ = true;
  std::filesystem::path home_;
  pid_t pid_ = -1;
  int estado_ = 0;
  Descriptor salida_;
};

inline Descriptor conectar(std::uint16_t puerto) {
  Descriptor s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(puerto);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return Descriptor();
  return s;
}

inline bool enviar_todo(int fd, std::string_view datos) {
  while (!datos.empty()) {
    const ssize_t n = send(fd, datos.data(), datos.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    datos.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Everything the server sends until it closes, or until one whole chunked reply has come
// when `una` (the connection is kept alive then). Stops at `limite`.
inline std::string leer_respuesta(int fd, bool una = false, std::chrono::seconds limite = std::chrono::seconds(60)) {
  std::string r;
  const auto fin = Reloj::now() + limite;
  for (;;) {
    if (una && r.find("\r\n0\r\n\r\n") != std::string::npos) break;
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(fin - Reloj::now()).count();
    if (falta <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(falta)) <= 0) break;
    char b[65536];
    const ssize_t n = recv(fd, b, sizeof b, 0);
    if (n <= 0) break;
    r.append(b, static_cast<std::size_t>(n));
  }
  return r;
}

// The NDJSON lines of a chunked reply, unframed.
inline std::vector<nlohmann::json> lineas(std::string_view respuesta) {
  std::vector<nlohmann::json> r;
  const std::size_t cuerpo = respuesta.find("\r\n\r\n");
  if (cuerpo == std::string_view::npos) return r;
  std::string_view resto = respuesta.substr(cuerpo + 4);
  std::string texto;
  while (!resto.empty()) {
    const std::size_t fin = resto.find("\r\n");
    if (fin == std::string_view::npos) break;
    const std::size_t largo = std::stoul(std::string(resto.substr(0, fin)), nullptr, 16);
    if (largo == 0 || resto.size() < fin + 2 + largo) break;
    texto.append(resto.substr(fin + 2, largo));
    resto.remove_prefix(fin + 4 + largo);
  }
  std::istringstream s(texto);
  for (std::string l; std::getline(s, l);)
    if (!l.empty()) r.push_back(nlohmann::json::parse(l));
  return r;
}

// The final line's value of a reply: {"ok": v} or {"error": v}; null when there is none.
inline nlohmann::json final_de(std::string_view respuesta) {
  for (const auto& l : lineas(respuesta))
    if (l.contains("ok") || l.contains("error")) return l;
  return nullptr;
}

// One call on a new connection: head, body, the whole answer.
inline nlohmann::json llamar(const Programa& p, std::string_view comando, const nlohmann::json& argumentos) {
  auto s = conectar(p.puerto);
  const std::string cuerpo = argumentos.dump();
  if (!s || !enviar_todo(s.get(), p.cabecera(comando, cuerpo.size()) + cuerpo)) return nullptr;
  return final_de(leer_respuesta(s.get(), true));
}

}  // namespace zulk::pruebas
