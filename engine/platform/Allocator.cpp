#include "engine/platform/Allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace rb {

void TuneAllocator() {
#if defined(__GLIBC__)
  // Blocks of 128 KiB and more come straight from the system and go back to it when freed.
  // glibc's default starts there but raises the limit to the largest such block freed so far (up
  // to 32 MiB): after the first big mesh buffer is freed, every buffer below that size is carved
  // from the heap of whichever thread asked for it (one heap per worker, and up to eight per
  // core), freed into it, and stays resident in pieces too scattered to give back. That made a
  // room's memory climb with every reload and barrage. Setting the limit keeps it fixed.
  // (Capping the number of heaps instead, as MALLOC_ARENA_MAX does, made it worse here: with
  // the big blocks still inside them, fewer heaps only crowd them together.)
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace rb
