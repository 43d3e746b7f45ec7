/*
 * Allocates a libusb transfer as one zeroed block: the private Transfer record first, then the
 * public libusb_transfer at publicOffset, then its iso packet descriptors. release undoes this,
 * starting from the public pointer.
 */
#include "Transfer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace camsim {

libusb_transfer* Transfer::allocate(int isoPackets) {
    if (isoPackets < 0) return nullptr;
    size_t size = publicOffset() + sizeof(libusb_transfer) +
                  size_t(isoPackets) * sizeof(libusb_iso_packet_descriptor);
    void* mem = std::calloc(1, size);
    if (!mem) return nullptr;
    Transfer* t = new (mem) Transfer();
    t->isoPackets = isoPackets;
    libusb_transfer* pub = t->pub();
    pub->num_iso_packets = isoPackets;
    return pub;
}

void Transfer::release(libusb_transfer* pub) {
    if (!pub) return;
    // Frees the caller's buffer when the flag asks for it, as libusb_free_transfer does.
    if ((pub->flags & LIBUSB_TRANSFER_FREE_BUFFER) && pub->buffer) std::free(pub->buffer);
    Transfer* t = of(pub);
    t->~Transfer();
    std::free(t);
}

}  // namespace camsim
