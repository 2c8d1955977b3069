#pragma once
// The process's memory allocator, set up for a game that frees large blocks on other threads
// than the ones that made them (mesh buffers and collision trees built on worker threads, vertex
// arrays handed to the renderer): called once at start, before the engine is made.
namespace rb {

void TuneAllocator();

}  // namespace rb
