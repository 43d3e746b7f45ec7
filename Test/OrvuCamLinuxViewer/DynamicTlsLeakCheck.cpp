// The leak check at exit of a process whose dynamic TLS block lies 16 bytes into a page, as the
// viewer tests' blocks (their loaded libraries' thread-local variables) do from time to time. The
// sanitizer's own record of such a block takes the 16 bytes before it for a libc header giving its
// start and size; in the sanitizer's heap they are the block's chunk header, and the leak check's
// tracer then scans an address made of it and dies ("Tracer caught signal 11"). The sanitizer
// options the viewer tests run with must leave that record out, and still find the leak below and
// keep what only the TLS block points to.
//   dynamic_tls_leak_check MODULE
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dynamic_tls_leak_check MODULE\n");
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    auto slot = module == nullptr ? nullptr : reinterpret_cast<void** (*)()>(dlsym(module, "DynamicTlsSlot"));
    if (slot == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    // The TLS block (8 bytes) comes from the smallest chunks, 32 bytes each and handed out in
    // address order: take them until the next one's user part begins 16 bytes into a page.
    static void* taken[1 << 16];
    std::size_t n = 0;
    while (n < sizeof taken / sizeof taken[0]) {
        taken[n] = std::malloc(8);
        if ((reinterpret_cast<std::uintptr_t>(taken[n++]) & 4095) == 4096 - 16)
            break;
    }
    void** tls = slot();
    if ((reinterpret_cast<std::uintptr_t>(tls) & 4095) != 16) {
        std::fprintf(stderr, "the TLS block lies at %p, not 16 bytes into a page\n", static_cast<void*>(tls));
        return 2;
    }
    *tls = std::malloc(100);  // reachable through the TLS block alone: no leak
    // The one leak the check must report, its address left on no stack that is still scanned.
    std::thread([] { std::printf("leaked %p\n", std::malloc(24)); }).join();
    for (std::size_t i = 0; i < n; ++i)
        std::free(taken[i]);
    std::printf("TLS block at %p\n", static_cast<void*>(tls));
    std::fflush(stdout);
    return 0;
}
