// Packs the built page folder into the blob the program embeds:
// "ZKPG1\n", then per file: u32 name length, name, u64 size, bytes (little endian).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static void escribir_numero(std::ofstream& salida, std::uint64_t valor, int bytes) {
  for (int i = 0; i < bytes; ++i) salida.put(static_cast<char>((valor >> (8 * i)) & 0xff));
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--vacia") {
    std::ofstream salida(argv[2], std::ios::binary);
    salida << "ZKPG1\n";
    return salida ? 0 : 1;
  }
  if (argc != 3) {
    std::cerr << "uso: empaquetar_pagina CARPETA BLOB | --vacia BLOB\n";
    return 2;
  }
  const fs::path raiz = argv[1];
  std::vector<fs::path> archivos;
  for (const auto& entrada : fs::recursive_directory_iterator(raiz))
    if (entrada.is_regular_file()) archivos.push_back(entrada.path());
  std::sort(archivos.begin(), archivos.end());
  std::ofstream salida(argv[2], std::ios::binary);
  salida << "ZKPG1\n";
  for (const auto& ruta : archivos) {
    const std::string nombre = "/" + fs::relative(ruta, raiz).generic_string();
    std::ifstream entrada(ruta, std::ios::binary);
    const std::string datos((std::istreambuf_iterator<char>(entrada)), {});
    escribir_numero(salida, nombre.size(), 4);
    salida << nombre;
    escribir_numero(salida, datos.size(), 8);
    salida.write(datos.data(), static_cast<std::streamsize>(datos.size()));
  }
  return salida ? 0 : 1;
}
