// What every benchmark driver shares: ending on a failure, timing, a free loopback port.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zulk::bench {

using Reloj = std::chrono::steady_clock;

// Set by each driver so that its failures say who failed.
inline const char* nombre_programa = "bench";

[[noreturn]] inline void morir(const std::string& que) {
  std::fprintf(stderr, "%s: %s\n", nombre_programa, que.c_str());
  std::exit(1);
}

inline double segundos(Reloj::time_point desde) {
  return std::chrono::duration<double>(Reloj::now() - desde).count();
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

}  // namespace zulk::bench
