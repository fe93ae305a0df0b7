// bench_copia_mastercont DIR --ruc R --ejercicios 2023,2024 --asientos N [--descuadres K]
// [--mayusculas] [--balance]: writes DIR/Data and DIR/Work~/R/<year>/ and prints the two folders.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "comun.hpp"
#include "generador_copia.hpp"

int main(int argc, char** argv) {
  zulk::bench::nombre_programa = "bench_copia_mastercont";
  const auto uso = [] {
    zulk::bench::morir("uso: bench_copia_mastercont DIR --ruc R --ejercicios 2023,2024 --asientos N [--descuadres K] [--mayusculas] [--balance]");
  };
  if (argc < 2) uso();
  zulk::bench::OpcionesCopia o;
  o.carpeta = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const auto valor = [&]() -> std::string {
      if (i + 1 >= argc) uso();
      return argv[++i];
    };
    if (a == "--ruc") {
      o.ruc = valor();
    } else if (a == "--ejercicios") {
      o.ejercicios.clear();
      const std::string lista = valor();
      for (std::size_t p = 0; p < lista.size();) {
        const std::size_t coma = lista.find(',', p);
        o.ejercicios.push_back(std::stoi(lista.substr(p, coma - p)));
        p = coma == std::string::npos ? lista.size() : coma + 1;
      }
    } else if (a == "--asientos") {
      o.asientos = std::stoull(valor());
    } else if (a == "--descuadres") {
      o.descuadres = std::stoull(valor());
    } else if (a == "--mayusculas") {
      o.mayusculas = true;
    } else if (a == "--balance") {
      o.balance = true;
    } else {
      uso();
    }
  }
  const auto c = zulk::bench::generar_copia(o);
  std::printf("%s\n%s\n", c.data.c_str(), c.work.c_str());
  return 0;
}
