// Writing to a socket whose peer has gone raises SIGPIPE, which ends the process; TLS
// libraries write with plain write(). While one of these lives, the calling thread holds
// the signal back, and one raised meanwhile is taken away before the mask is restored.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <time.h>

namespace zulk::comun {

class SinSigpipe {
 public:
  SinSigpipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pendientes;
    sigpending(&pendientes);
    ya_pendiente_ = sigismember(&pendientes, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &antes_);
  }
  SinSigpipe(const SinSigpipe&) = delete;
  SinSigpipe& operator=(const SinSigpipe&) = delete;
  ~SinSigpipe() {
    sigset_t pendientes;
    sigpending(&pendientes);
    if (!ya_pendiente_ && sigismember(&pendientes, SIGPIPE) == 1) {
      const timespec nada{0, 0};
      sigtimedwait(&pipe_, nullptr, &nada);
    }
    pthread_sigmask(SIG_SETMASK, &antes_, nullptr);
  }

 private:
  sigset_t pipe_;
  sigset_t antes_;
  bool ya_pendiente_ = false;
};

}  // namespace zulk::comun
