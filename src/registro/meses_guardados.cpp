#include "registro/meses_guardados.hpp"

#include <zlib.h>

namespace zulk::registro {

void MesesGuardados::guardar(std::int32_t mes, std::string_view texto) {
  if (meses_.contains(mes)) return;
  uLongf largo = compressBound(static_cast<uLong>(texto.size()));
  std::string comprimido(largo, '\0');
  // Level 1: a month is deflated while the page waits for it.
  if (compress2(reinterpret_cast<Bytef*>(comprimido.data()), &largo, reinterpret_cast<const Bytef*>(texto.data()),
                static_cast<uLong>(texto.size()), 1) != Z_OK)
    return;
  if (bytes_ + largo > tope_) return;
  comprimido.resize(largo);
  comprimido.shrink_to_fit();
  bytes_ += largo;
  meses_.emplace(mes, Guardado{std::move(comprimido), texto.size()});
}

std::optional<std::string> MesesGuardados::leer(std::int32_t mes) const {
  const auto it = meses_.find(mes);
  if (it == meses_.end()) return std::nullopt;
  std::string texto(it->second.largo, '\0');
  uLongf largo = static_cast<uLongf>(texto.size());
  if (uncompress(reinterpret_cast<Bytef*>(texto.data()), &largo, reinterpret_cast<const Bytef*>(it->second.comprimido.data()),
                 static_cast<uLong>(it->second.comprimido.size())) != Z_OK ||
      largo != texto.size())
    return std::nullopt;
  return texto;
}

}  // namespace zulk::registro
