// The `taxi` command as it is typed. What needs no window (`sim`, `bake`) runs in this
// program, which loads no window, sound or font library, so that a headless run starts in a
// few milliseconds; everything else (`play`, help, whatever else opens a window) belongs to
// the window program beside it, `taxi-window`, which this process becomes with the same
// arguments.

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/HeadlessCommands.h"
#include "app/Paths.h"

namespace {

// The block that moves the heap's top up to a large-page boundary. Never used, never freed.
void* heapSpacer = nullptr;

// A headless run builds its scenes, and copies of them, in a few megabytes of heap at once;
// on a virtual machine the first touch of each 4 KB page costs microseconds. So the heap
// grows by 8 MB at a time, and from the next 2 MB boundary past its end on in pages the
// system may make 2 MB (transparent huge pages, asked for before anything there is touched).
// Where the allocator or the system does not play along, nothing changes but the growth.
void HeapInLargePages() {
    constexpr std::uintptr_t kLargePage = 2u << 20;
    constexpr std::size_t kGrowth = 8u << 20;
    constexpr std::uintptr_t kPage = 4096;
    mallopt(M_TOP_PAD, static_cast<int>(kGrowth));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(4 * kGrowth));
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kGrowth));
    auto heapEnd = [] { return reinterpret_cast<std::uintptr_t>(sbrk(0)); };
    // The free block at the top of the heap runs from `keepcost` bytes below its end.
    const std::uintptr_t top = heapEnd() - mallinfo2().keepcost;
    const std::uintptr_t boundary = (heapEnd() + kPage + kLargePage - 1) & ~(kLargePage - 1);
    // Larger than the free top, so the heap grows; the top left over starts a page below the
    // boundary (a block of n bytes takes n + 16 from it), which is as far as it writes.
    heapSpacer = std::malloc(boundary - kPage - top - 16);
    const std::uintptr_t end = heapEnd() & ~(kLargePage - 1);
    if (heapSpacer && end > boundary) {
        madvise(reinterpret_cast<void*>(boundary), end - boundary, MADV_HUGEPAGE);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc >= 2 && std::strcmp(argv[1], "sim") == 0) HeapInLargePages();
    if (argc >= 2 && (std::strcmp(argv[1], "sim") == 0 || std::strcmp(argv[1], "bake") == 0)) {
        std::vector<std::string> rest(argv + 2, argv + argc);
        return std::strcmp(argv[1], "sim") == 0 ? taxi::SimCommand(rest) : taxi::BakeCommand(rest);
    }
    const std::string window = taxi::WindowProgram().string();
    if (!window.empty()) execv(window.c_str(), argv);
    std::cerr << "taxi: cannot start the window program "
              << (window.empty() ? std::string("taxi-window") : window) << ": "
              << std::strerror(errno) << "\n";
    return 2;
}
