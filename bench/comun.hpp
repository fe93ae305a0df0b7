// What every benchmark driver shares: ending on a failure (undoing what it set up), timing, a free loopback port, the
// machine's load, an answer's checksum, and work run in a child process so that its peak
// memory is its own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zulk::bench {

using Reloj = std::chrono::steady_clock;

// Set by each driver so that its failures say who failed.
inline const char* nombre_programa = "bench";

// What a driver must undo however it ends: its database servers stopped, its folders removed.
// A run that fails or is interrupted would otherwise leave a server running and its data in /tmp.
struct Deshacer {
  std::mutex m;
  std::vector<std::function<void()>> pasos;
  std::atomic<bool> en_curso{false};
  const pid_t dueno = getpid();
};
inline Deshacer& deshacer() {
  static Deshacer d;
  return d;
}

// Runs the steps, last registered first. Only the driver's own process does: a child forked by
// en_hijo shares the list but not the servers. A second caller waits for the first to end the run.
inline void deshacer_todo() {
  auto& d = deshacer();
  if (getpid() != d.dueno) return;
  if (d.en_curso.exchange(true))
    for (;;) pause();
  std::vector<std::function<void()>> pasos;
  {
    std::lock_guard l(d.m);
    pasos.swap(d.pasos);
  }
  for (auto p = pasos.rbegin(); p != pasos.rend(); ++p) (*p)();
}

// Registers a step for a failed or interrupted end; a driver that ends normally undoes its own
// work. The first call routes SIGINT, SIGTERM and SIGHUP to a thread of their own, so that the
// steps run outside a signal handler: it must come before the driver starts any thread.
inline void al_terminar(std::function<void()> paso) {
  static std::once_flag senales;
  std::call_once(senales, [] {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &s, nullptr);
    std::thread([s] {
      int n = 0;
      sigwait(&s, &n);
      deshacer_todo();
      _exit(128 + n);
    }).detach();
  });
  std::lock_guard l(deshacer().m);
  deshacer().pasos.push_back(std::move(paso));
}

[[noreturn]] inline void morir(const std::string& que) {
  std::fprintf(stderr, "%s: %s\n", nombre_programa, que.c_str());
  deshacer_todo();
  std::exit(1);
}

inline double segundos(Reloj::time_point desde) {
  return std::chrono::duration<double>(Reloj::now() - desde).count();
}

// Median of up to five runs in milliseconds, fewer once they have taken `tope_ms` together.
template <class F>
double milisegundos(F&& f, double tope_ms = 10'000) {
  std::vector<double> v;
  double total = 0;
  while (v.size() < 5 && (v.empty() || total < tope_ms)) {
    const auto t = Reloj::now();
    f();
    v.push_back(segundos(t) * 1000);
    total += v.back();
  }
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline std::uint16_t puerto_libre() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

// A count with thousands separated by commas: 1,234,567.
inline std::string miles(long long n) {
  std::string s = std::to_string(n);
  for (int i = static_cast<int>(s.size()) - 3; i > (s[0] == '-' ? 1 : 0); i -= 3) s.insert(static_cast<std::size_t>(i), ",");
  return s;
}

// The MD5 of an answer in hex: answers are compared across runs by it.
inline std::string md5(std::string_view texto) {
  unsigned char h[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(texto.data(), texto.size(), h, &n, EVP_md5(), nullptr);
  static constexpr char hex[] = "0123456789abcdef";
  std::string s;
  for (unsigned i = 0; i < n; ++i) {
    s += hex[h[i] >> 4];
    s += hex[h[i] & 15];
  }
  return s;
}

// The process's peak resident memory so far, in KiB.
inline long pico_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The process's resident memory now (VmRSS) or its peak since the last reset (VmHWM), in MiB.
inline double memoria_mib(const char* campo) {
  std::ifstream f("/proc/self/status");
  for (std::string l; std::getline(f, l);)
    if (l.starts_with(campo)) return std::stod(l.substr(std::string_view(campo).size())) / 1024;
  return 0;
}

// The machine's load averages over 1, 5 and 15 minutes, as uptime prints them: the machine is
// shared, so every figure is printed beside it.
inline std::string carga_media() {
  std::ifstream f("/proc/loadavg");
  double a = 0, b = 0, c = 0;
  f >> a >> b >> c;
  char t[64];
  std::snprintf(t, sizeof t, "%.2f %.2f %.2f", a, b, c);
  return t;
}

// The same, as a figure's note: "load 1.00 2.00 3.00".
inline std::string carga() { return "load " + carga_media(); }

// Runs `trabajo` in a child process and returns what it printed; its peak memory is its own.
inline std::string en_hijo(const std::function<std::string()>& trabajo) {
  int tubo[2];
  if (pipe(tubo) != 0) morir("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    close(tubo[0]);
    const std::string r = trabajo();
    (void)!write(tubo[1], r.data(), r.size());
    _exit(0);
  }
  close(tubo[1]);
  std::string r;
  char b[512];
  for (ssize_t n; (n = read(tubo[0], b, sizeof b)) > 0;) r.append(b, static_cast<std::size_t>(n));
  close(tubo[0]);
  waitpid(pid, nullptr, 0);
  return r;
}

}  // namespace zulk::bench
