// fake_actualizaciones --version V --instalador FILE [--ritmo MS]: serves the update channel of
// version V with FILE as its installer until it is ended, pausing MS after each 16 KiB of the
// installer when asked, and prints one line when it listens: "BASE CAFILE PUBLICKEY".
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "fakes/actualizaciones.hpp"

int main(int argc, char** argv) {
  std::string version, archivo;
  int ritmo = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view a = argv[i];
    if (a == "--version") version = argv[i + 1];
    else if (a == "--instalador") archivo = argv[i + 1];
    else if (a == "--ritmo") ritmo = std::atoi(argv[i + 1]);
  }
  if (version.empty() || archivo.empty()) {
    std::cerr << "uso: fake_actualizaciones --version V --instalador FILE\n";
    return 2;
  }
  std::ifstream f(archivo, std::ios::binary);
  if (!f) {
    std::cerr << "fake_actualizaciones: no se pudo leer " << archivo << "\n";
    return 1;
  }
  sigset_t senales;
  sigemptyset(&senales);
  sigaddset(&senales, SIGTERM);
  sigaddset(&senales, SIGINT);
  pthread_sigmask(SIG_BLOCK, &senales, nullptr);  // the server's threads inherit the mask
  zulk::pruebas::FakeActualizaciones fake(version, std::string(std::istreambuf_iterator<char>(f), {}));
  if (ritmo > 0) {
    auto r = zulk::pruebas::Respuesta::de(fake.cuerpo_instalador());
    r.ritmo = std::chrono::milliseconds(ritmo);
    fake.instalador(std::move(r));
  }
  std::cout << fake.base() << " " << fake.ca() << " " << fake.clave() << std::endl;
  int senal = 0;
  sigwait(&senales, &senal);
  return 0;
}
