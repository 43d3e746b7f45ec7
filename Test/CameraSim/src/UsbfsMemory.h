// The kernel's usbfs memory limit (/sys/module/usbcore/parameters/usbfs_memory_mb): the
// buffers of all transfers submitted at once, across the whole bus, may not exceed it; a
// submission that would answers LIBUSB_ERROR_NO_MEM. No limit unless a test sets one.
#pragma once

#include <cstdint>

namespace camsim {

struct Transfer;

namespace usbfs {

void setLimit(uint64_t bytes);   // 0: no limit
uint64_t used();
// Counts the transfer's buffer against the limit; false (nothing counted) when it would
// go over.
bool charge(Transfer* t, uint64_t bytes);
// Gives back what the transfer's submission counted (nothing when it counted nothing).
void release(Transfer* t);

}  // namespace usbfs
}  // namespace camsim
