/*
 * Keeps one process-wide count of bytes charged by submitted transfers against an optional limit.
 * charge adds atomically and records the amount on the transfer, so release subtracts exactly that
 * amount, once.
 */
#include "UsbfsMemory.h"

#include <atomic>

#include "Transfer.h"

namespace camsim::usbfs {

namespace {
std::atomic<uint64_t> g_limit{0};
std::atomic<uint64_t> g_used{0};
}  // namespace

void setLimit(uint64_t bytes) { g_limit.store(bytes); }

uint64_t used() { return g_used.load(); }

bool charge(Transfer* t, uint64_t bytes) {
    uint64_t now = g_used.load();
    do {
        const uint64_t limit = g_limit.load();
        if (limit != 0 && now + bytes > limit) return false;
    } while (!g_used.compare_exchange_weak(now, now + bytes));
    t->charged = bytes;
    return true;
}

void release(Transfer* t) {
    if (t->charged == 0) return;
    g_used.fetch_sub(t->charged);
    t->charged = 0;
}

}  // namespace camsim::usbfs
