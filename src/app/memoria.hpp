// How the process's allocator holds memory, set once at start before any thread exists.
#pragma once

namespace zulk::app {

// Blocks of a megabyte and more go back to the system when freed, and the command threads
// share a few arenas: without this, glibc raises its threshold for such blocks to the size
// of the largest one freed and each of the dispatcher's threads keeps its own arena of them,
// so the process grew by a large answer's size on every thread that ever wrote one.
void preparar_memoria();

// The free pages inside the heap go back to the system. Freed small blocks stay resident
// until then: after a step that freed many of them (a large file's tree), the next large
// buffers would take new pages beside them.
void devolver_memoria();

}  // namespace zulk::app
