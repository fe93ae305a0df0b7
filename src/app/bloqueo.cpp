// The single-instance lock on `zulk.lock`, held through an open file kept in the application state.
//
// The lock is an open-file-description lock (F_OFD_SETLK) over the whole file. Unlike classic
// POSIX record locks it belongs to the open file, not to the process: another open of the
// file in this same process is refused too, and closing some unrelated descriptor of the
// file never drops it. Unlike flock it is a byte-range lock, as the Windows lock is, and it
// works the same on NFS. The kernel releases it when the file closes, also after a crash.
#include "app/bloqueo.hpp"

#include <fcntl.h>

#include <cerrno>
#include <memory>

#include "plataforma/carpetas.hpp"
#include "plataforma/descriptor.hpp"

namespace zulk::app {

std::expected<void, std::string> bloquear_instancia(AppState& state, const std::filesystem::path& carpeta) {
  return state.archivo_bloqueo.con([&](std::shared_ptr<plataforma::Descriptor>& ranura)
                                       -> std::expected<void, std::string> {
    if (ranura) return {};
    if (auto r = plataforma::crear_carpeta(carpeta); !r) return std::unexpected(r.error());
    const auto ruta = carpeta / "zulk.lock";
    // Never truncated or written: its contents do not matter, only the lock.
    plataforma::Descriptor fd(::open(ruta.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600));
    if (!fd) return std::unexpected(plataforma::texto_sistema(errno, ruta));
    struct flock cerrojo{};
    cerrojo.l_type = F_WRLCK;
    cerrojo.l_whence = SEEK_SET;
    cerrojo.l_start = 0;
    cerrojo.l_len = 0;  // to the end of the file and beyond, however it grows
    if (::fcntl(fd.get(), F_OFD_SETLK, &cerrojo) != 0) return std::unexpected(std::string(zulk_ya_abierta));
    ranura = std::make_shared<plataforma::Descriptor>(std::move(fd));
    return {};
  });
}

}  // namespace zulk::app
