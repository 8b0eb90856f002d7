#pragma once
// Counts every heap allocation of the binary that includes this header. It
// replaces the global operator new, so exactly one file of a binary includes it.
#include <atomic>
#include <cstdlib>
#include <new>

namespace pawlane::heap {
inline std::atomic<long long> allocations{0};
// Allocations so far in this process.
inline long long allocationsSoFar() { return allocations.load(std::memory_order_relaxed); }
}  // namespace pawlane::heap

void* operator new(std::size_t size) {
    pawlane::heap::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// GCC 14 takes free() after an inlined operator new for a mismatch; here new is malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
