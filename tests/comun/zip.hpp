// ZIP archives built in memory by tests and benchmarks, through libzip.
#pragma once

#include <zip.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace zulk::pruebas {

// A ZIP held in memory with the given entries.
inline std::string zip_de(const std::vector<std::pair<std::string, std::string>>& entradas) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* fuente = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(fuente);
  zip_t* z = zip_open_from_source(fuente, ZIP_TRUNCATE, &error);
  for (const auto& [nombre, contenido] : entradas) {
    if (nombre.ends_with('/')) zip_dir_add(z, nombre.c_str(), 0);
    else zip_file_add(z, nombre.c_str(), zip_source_buffer(z, contenido.data(), contenido.size(), 0), ZIP_FL_OVERWRITE);
  }
  zip_close(z);
  zip_source_open(fuente);
  zip_source_seek(fuente, 0, SEEK_END);
  const auto largo = zip_source_tell(fuente);
  zip_source_seek(fuente, 0, SEEK_SET);
  std::string bytes(static_cast<std::size_t>(largo), '\0');
  zip_source_read(fuente, bytes.data(), bytes.size());
  zip_source_close(fuente);
  zip_source_free(fuente);
  zip_error_fini(&error);
  return bytes;
}

}  // namespace zulk::pruebas
