// Network namespaces made by a test: a bridge namespace with veth links to the namespaces
// of the computers, so broadcasts stay among them and never reach a real network.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plataforma/descriptor.hpp"

namespace zulk::pruebas {

// Runs a program with its arguments, without a shell; true when it exits with 0.
inline bool ejecutar(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    int nulo = open("/dev/null", O_WRONLY);
    dup2(nulo, STDOUT_FILENO);
    execvp(args[0], args.data());
    _exit(127);
  }
  int estado = 0;
  waitpid(pid, &estado, 0);
  return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

// A segment 10.77.0.0/24: the namespace "<base>r" holds the bridge, each computer i has its
// namespace "<base><i>" with the address 10.77.0.<i+1>. Removed with the object.
class Segmento {
 public:
  explicit Segmento(int equipos) : base_("zk" + std::to_string(getpid()) + "n" + std::to_string(++cuenta())) {
    bool bien = ip({"netns", "add", base_ + "r"}) && ip({"-n", base_ + "r", "link", "add", "br0", "type", "bridge"}) &&
                ip({"-n", base_ + "r", "link", "set", "br0", "up"});
    for (int i = 0; bien && i < equipos; ++i) {
      const std::string ns = nombre(i), extremo = "e" + std::to_string(i);
      bien = ip({"netns", "add", ns}) && ip({"-n", ns, "link", "set", "lo", "up"}) &&
             ip({"-n", ns, "link", "add", "eth0", "type", "veth", "peer", "name", extremo, "netns", base_ + "r"}) &&
             ip({"-n", base_ + "r", "link", "set", extremo, "master", "br0", "up"}) &&
             ip({"-n", ns, "addr", "add", "10.77.0." + std::to_string(i + 1) + "/24", "dev", "eth0"}) &&
             ip({"-n", ns, "link", "set", "eth0", "up"}) &&
             // The limited broadcast goes out of the segment's link only.
             ip({"-n", ns, "route", "add", "255.255.255.255/32", "dev", "eth0"});
      if (bien) equipos_ = i + 1;
    }
    listo_ = bien;
  }
  ~Segmento() {
    for (int i = 0; i < equipos_; ++i) ip({"netns", "del", nombre(i)});
    ip({"netns", "del", base_ + "r"});
  }
  Segmento(const Segmento&) = delete;

  bool listo() const { return listo_; }
  std::string nombre(int i) const { return base_ + std::to_string(i); }
  static std::string direccion(int i) { return "10.77.0." + std::to_string(i + 1); }
  bool ip(std::vector<std::string> args) const {
    args.insert(args.begin(), "ip");
    return ejecutar(std::move(args));
  }

  // Runs `f` on a thread of its own inside computer i's namespace; threads it starts stay there.
  template <class F>
  void en(int i, F&& f) const {
    std::thread t([&] {
      plataforma::Descriptor ns(open(("/run/netns/" + nombre(i)).c_str(), O_RDONLY | O_CLOEXEC));
      if (!ns || setns(ns.get(), CLONE_NEWNET) != 0) {
        ADD_FAILURE() << "setns " << nombre(i);
        return;
      }
      f();
    });
    t.join();
  }

 private:
  static int& cuenta() {
    static int c = 0;
    return c;
  }
  std::string base_;
  int equipos_ = 0;
  bool listo_ = false;
};

}  // namespace zulk::pruebas
