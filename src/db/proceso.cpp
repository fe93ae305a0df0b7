// fork, drop to the database account, exec: the engine's programs never go through a shell.
#include "db/proceso.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace zulk::db {

namespace fs = std::filesystem;

namespace {

// argv and environment as C arrays, built before fork: the child may only make system calls.
struct Lanzamiento {
  std::vector<std::string> entorno;
  std::vector<char*> args, env;

  Lanzamiento(const Cuenta& cuenta, const std::vector<std::string>& argv) {
    entorno = {"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C.UTF-8", "LANG=C.UTF-8"};
    if (const char* tz = std::getenv("TZ")) entorno.push_back(std::string("TZ=") + tz);
    entorno.push_back("HOME=/");
    if (!cuenta.nombre.empty()) entorno.push_back("USER=" + cuenta.nombre);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : entorno) env.push_back(e.data());
    env.push_back(nullptr);
  }
};

// In the child: become the account and clear everything inherited that it must not hold
// (our sockets, the instance lock). Returns false on failure.
bool preparar_hijo(const Cuenta& cuenta, int entrada, int salida) {
  if (dup2(entrada, 0) < 0 || dup2(salida, 1) < 0 || dup2(salida, 2) < 0) return false;
  if (chdir("/") != 0) return false;
  if (cuenta.cambiar) {
    if (setgroups(0, nullptr) != 0 || setgid(cuenta.gid) != 0 || setuid(cuenta.uid) != 0) return false;
  }
  close_range(3, ~0U, 0);
  sigset_t todas;
  sigemptyset(&todas);
  sigprocmask(SIG_SETMASK, &todas, nullptr);
  return true;
}

void avisar_y_salir(int fd, const char* texto) {
  ssize_t n = write(fd, texto, strlen(texto));
  (void)n;
  _exit(127);
}

std::string error_sistema(const std::string& que) { return que + ": " + std::strerror(errno); }

}  // namespace

std::expected<Cuenta, std::string> cuenta_del_motor(std::optional<std::string> nombre) {
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* hallada = nullptr;
  if (geteuid() != 0) {
    Cuenta c{"", geteuid(), getegid(), false};
    if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &hallada) == 0 && hallada) c.nombre = pw.pw_name;
    return c;
  }
  if (!nombre) {
    const char* env = std::getenv("ZULK_CUENTA_PG");
    nombre = env && *env ? env : "zulk";
  }
  if (getpwnam_r(nombre->c_str(), &pw, buffer.data(), buffer.size(), &hallada) != 0 || !hallada)
    return std::unexpected("No existe la cuenta del sistema " + *nombre +
                           " con la que Zulk ejecuta PostgreSQL; créala con scripts/setup.");
  if (pw.pw_uid == 0)
    return std::unexpected("La cuenta " + *nombre + " es root y PostgreSQL no puede ejecutarse con ella.");
  return Cuenta{*nombre, pw.pw_uid, pw.pw_gid, true};
}

std::expected<void, std::string> entregar(const Cuenta& cuenta, const fs::path& ruta) {
  if (!cuenta.cambiar) return {};
  if (lchown(ruta.c_str(), cuenta.uid, cuenta.gid) != 0) return std::unexpected(error_sistema(ruta.string()));
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(ruta, ec))) return {};
  for (fs::recursive_directory_iterator it(ruta, ec), fin; !ec && it != fin; it.increment(ec))
    if (lchown(it->path().c_str(), cuenta.uid, cuenta.gid) != 0)
      return std::unexpected(error_sistema(it->path().string()));
  if (ec) return std::unexpected(ruta.string() + ": " + ec.message());
  return {};
}

std::expected<void, std::string> abrir_camino(const Cuenta& cuenta, const fs::path& ruta) {
  if (!cuenta.cambiar) return {};
  std::error_code ec;
  const fs::path completa = fs::absolute(ruta, ec);
  if (ec) return std::unexpected(ruta.string() + ": " + ec.message());
  for (fs::path p = completa.parent_path(); !p.empty(); p = p.parent_path()) {
    struct stat st{};
    if (stat(p.c_str(), &st) != 0) return std::unexpected(error_sistema(p.string()));
    // The account's own folders (the engine, pgdata) stay 0700.
    if (st.st_uid != cuenta.uid && (st.st_mode & S_IXOTH) == 0 && chmod(p.c_str(), (st.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH) != 0)
      return std::unexpected(error_sistema(p.string()));
    if (p == p.root_path()) break;
  }
  return {};
}

std::expected<Salida, std::string> ejecutar(const Cuenta& cuenta, const std::vector<std::string>& argv,
                                            std::chrono::seconds limite) {
  if (argv.empty()) return std::unexpected("sin programa");
  Lanzamiento l(cuenta, argv);
  int tubo[2];
  if (pipe2(tubo, O_CLOEXEC) != 0) return std::unexpected(error_sistema("pipe"));
  int nulo = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (nulo < 0) {
    close(tubo[0]);
    close(tubo[1]);
    return std::unexpected(error_sistema("/dev/null"));
  }
  pid_t pid = fork();
  if (pid == 0) {
    if (!preparar_hijo(cuenta, nulo, tubo[1])) avisar_y_salir(2, "no se pudo preparar el proceso\n");
    execve(l.args[0], l.args.data(), l.env.data());
    avisar_y_salir(2, "no se pudo ejecutar el programa\n");
  }
  close(tubo[1]);
  close(nulo);
  if (pid < 0) {
    close(tubo[0]);
    return std::unexpected(error_sistema("fork"));
  }

  Salida salida;
  const auto fin = std::chrono::steady_clock::now() + limite;
  bool abierto = true, terminado = false, vencido = false;
  int estado = 0;
  while (!terminado) {
    if (abierto) {
      pollfd p{tubo[0], POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char trozo[4096];
        ssize_t n = read(tubo[0], trozo, sizeof trozo);
        if (n > 0) salida.texto.append(trozo, static_cast<std::size_t>(n));
        if (n == 0 || (n < 0 && errno != EINTR)) abierto = false;
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (waitpid(pid, &estado, WNOHANG) == pid) terminado = true;
    if (!terminado && std::chrono::steady_clock::now() > fin) {
      kill(pid, SIGKILL);
      waitpid(pid, &estado, 0);
      terminado = vencido = true;
    }
  }
  // What the program wrote just before it ended is still in the pipe.
  for (char trozo[4096];;) {
    pollfd p{tubo[0], POLLIN, 0};
    if (!abierto || poll(&p, 1, 0) <= 0) break;
    ssize_t n = read(tubo[0], trozo, sizeof trozo);
    if (n <= 0) break;
    salida.texto.append(trozo, static_cast<std::size_t>(n));
  }
  close(tubo[0]);
  if (vencido) {
    salida.texto += "\n(el programa superó su tiempo límite)";
    salida.codigo = -1;
  } else {
    salida.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  }
  return salida;
}

std::expected<pid_t, std::string> lanzar(const Cuenta& cuenta, const std::vector<std::string>& argv,
                                         const fs::path& registro) {
  if (argv.empty()) return std::unexpected("sin programa");
  Lanzamiento l(cuenta, argv);
  int log = open(registro.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (log < 0) return std::unexpected(error_sistema(registro.string()));
  if (cuenta.cambiar && fchown(log, cuenta.uid, cuenta.gid) != 0) {
    close(log);
    return std::unexpected(error_sistema(registro.string()));
  }
  int nulo = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (nulo < 0) {
    close(log);
    return std::unexpected(error_sistema("/dev/null"));
  }
  const pid_t hijo = fork();
  if (hijo == 0) {
    // A session of its own: signals meant for our terminal never reach it.
    setsid();
    if (!preparar_hijo(cuenta, nulo, log)) avisar_y_salir(2, "no se pudo preparar el proceso\n");
    execve(l.args[0], l.args.data(), l.env.data());
    avisar_y_salir(2, "no se pudo ejecutar el programa\n");
  }
  close(log);
  close(nulo);
  if (hijo < 0) return std::unexpected(error_sistema("fork"));
  return hijo;
}

int esperar_hijo(pid_t pid) {
  int estado = 0;
  while (waitpid(pid, &estado, 0) < 0)
    if (errno != EINTR) return -1;
  return estado;
}

bool vivo(pid_t pid) {
  if (pid <= 0) return false;
  if (kill(pid, 0) != 0 && errno != EPERM) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string linea;
  if (!std::getline(stat, linea)) return false;
  // The state follows the command name, which is in parentheses and may hold blanks.
  auto p = linea.rfind(')');
  if (p == std::string::npos || p + 2 >= linea.size()) return true;
  char s = linea[p + 2];
  return s != 'Z' && s != 'X';
}

}  // namespace zulk::db
