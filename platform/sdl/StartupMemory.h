#pragma once
#include <cstddef>

// Memory for SDL's large blocks while the first frame is made (the window's pixels and the
// textures of the first screen's pictures), made ready by a thread of its own beside the start.
// Fresh memory costs a page fault every 4 KiB the first time it is written, and SDL writes every
// new surface at once (it clears it): the first frame's ~12 MB of it took a third of its time on
// the main thread. Here another core takes those faults ahead of time, so the blocks SDL asks
// for are already in memory.
//
// Begin() installs SDL's memory functions (before any other thread uses SDL); blocks of 64 KiB
// and more then come from the reserve, in order (the threads never write a page that was handed
// out: its owner faults what they have not reached), until it runs out or End() is called; every other
// block, and every block after, comes from the C library as before. A block of the reserve that
// is freed gives its pages back to the system. The threads run at the lowest priority, so they
// take only cores nobody else wants; on one core nothing is installed.
namespace startup_memory {
void Begin(size_t bytes);
// The reserve is closed: what it has not handed out is given back.
void End();
// Bytes handed out from the reserve so far, and settled (written by the threads or handed out
// before they got there: none of it will be written again) (for tests).
size_t HandedOut();
size_t Ready();
// The cores this process may run on (its affinity), at least 1.
unsigned UsableCores();
}  // namespace startup_memory
