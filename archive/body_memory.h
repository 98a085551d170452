#pragma once

namespace korvalis {

/// Lets the memory allocator keep the blocks of downloaded bodies for the next download.
/// A page body of several MB is allocated, grown and freed for every download; by default
/// the C library maps each such block afresh and every page of it is faulted in again.
/// Blocks up to 32 MB then come from the heap and up to 64 MB of freed heap is kept.
/// Process-wide and done once, with the HTTP library's set-up.
void keepBodyBlocksInHeap();

}  // namespace korvalis
