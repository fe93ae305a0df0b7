// A folder nobody may write into, the superuser included, for as long as its guard lives.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "plataforma/descriptor.hpp"

namespace zulk::pruebas {

class CarpetaSoloLectura {
 public:
  explicit CarpetaSoloLectura(std::filesystem::path ruta) : ruta_(std::move(ruta)) { cambiar(true); }
  ~CarpetaSoloLectura() { cambiar(false); }

 private:
  void cambiar(bool fijar) {
    if (geteuid() != 0) {
      ::chmod(ruta_.c_str(), fijar ? 0500 : 0700);
      return;
    }
    // Root writes through any mode; not through the immutable attribute.
    plataforma::Descriptor fd(::open(ruta_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int banderas = 0;
    ::ioctl(fd.get(), FS_IOC_GETFLAGS, &banderas);
    banderas = fijar ? banderas | FS_IMMUTABLE_FL : banderas & ~FS_IMMUTABLE_FL;
    if (::ioctl(fd.get(), FS_IOC_SETFLAGS, &banderas) != 0 && fijar) throw std::runtime_error("FS_IOC_SETFLAGS");
  }
  std::filesystem::path ruta_;
};

}  // namespace zulk::pruebas
