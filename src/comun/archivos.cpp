// Opening a regular file without blocking on other kinds.
#include "comun/archivos.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace zulk::comun {

std::expected<plataforma::Descriptor, int> abrir_archivo_regular(const std::filesystem::path& ruta) {
  plataforma::Descriptor fd(::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return std::unexpected(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno);
  if (!S_ISREG(st.st_mode)) return std::unexpected(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  // Reads of a regular file never wait anyway; the flag only kept the open from waiting.
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace zulk::comun
