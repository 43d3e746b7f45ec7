/*
 * Drives a camera directly through libusb. Open finds the control and stream interfaces, and Start
 * programs the stream registers with acknowledged control writes, queues the bulk reads and then
 * sends the start command. Stop sends the stop command and drains the reads. Completions reach
 * OnTransfer only while libusb events are pumped (by WaitFrame and Stop), so the shared counters
 * are touched from that one place. OnTransfer treats a short leader as a frame start, copies later
 * chunks into the current frame buffer, and counts a frame on a short trailer.
 */
#include "PlainStreamClient.h"

#include <chrono>
#include <cstring>

namespace {
// Number of bulk reads kept in flight, each with its own transferSize_ buffer.
constexpr int kTransfers = 64;
constexpr uint64_t kSirm = 0x20000;
constexpr uint64_t kAcquisitionCommand = 0x20303C;
constexpr uint32_t kTrailerMagic = 0x54563355;
constexpr uint32_t kLeaderMagic = 0x4C563355;
}  // namespace

PlainStreamClient::PlainStreamClient(size_t frameBuffers, uint32_t transferSize)
    : frameBufferCount_(frameBuffers), transferSize_(transferSize) {
    libusb_init(&context_);
}

// Stop runs first so every transfer is cancelled and freed before the interfaces are released and
// the handle closed.
PlainStreamClient::~PlainStreamClient() {
    Stop();
    if (handle_ != nullptr) {
        if (streamInterface_ >= 0) libusb_release_interface(handle_, streamInterface_);
        if (controlInterface_ >= 0) libusb_release_interface(handle_, controlInterface_);
        libusb_close(handle_);
    }
    if (context_ != nullptr) libusb_exit(context_);
}

bool PlainStreamClient::Open() {
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context_, &list);
    // The loop ends at the first vendor device that opens, even if its interfaces then fail to
    // match, which makes Open return false.
    for (ssize_t i = 0; i < n && handle_ == nullptr; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) != 0 || d.idVendor != ORVU_U3V_VENDOR_ID) continue;
        if (libusb_open(list[i], &handle_) != 0) continue;
        libusb_config_descriptor* config = nullptr;
        if (libusb_get_config_descriptor(list[i], 0, &config) == 0) {
            for (int k = 0; k < config->bNumInterfaces; ++k) {
                const libusb_interface_descriptor& alt = config->interface[k].altsetting[0];
                if (alt.bInterfaceProtocol == 0 && alt.bNumEndpoints == 2) {
                    controlInterface_ = alt.bInterfaceNumber;
                    for (int e = 0; e < 2; ++e) {
                        const uint8_t a = alt.endpoint[e].bEndpointAddress;
                        (a & 0x80 ? controlIn_ : controlOut_) = a;
                    }
                } else if (alt.bInterfaceProtocol == 2 && alt.bNumEndpoints == 1) {
                    streamInterface_ = alt.bInterfaceNumber;
                    streamIn_ = alt.endpoint[0].bEndpointAddress;
                }
            }
            libusb_free_config_descriptor(config);
        }
    }
    libusb_free_device_list(list, 1);
    if (handle_ == nullptr || controlInterface_ < 0 || streamInterface_ < 0) return false;
    return libusb_claim_interface(handle_, controlInterface_) == 0 &&
           libusb_claim_interface(handle_, streamInterface_) == 0;
}

bool PlainStreamClient::WriteRegister(uint64_t address, uint32_t value) {
    uint8_t command[24] = {};
    const uint32_t prefix = 0x43563355;
    // scd is 12, the byte count of the address and value after the 12-byte header; the request id
    // wraps at 16 bits.
    const uint16_t flags = 0x4000, id = 0x0802, scd = 12, request = requestId_++;
    memcpy(command, &prefix, 4);
    memcpy(command + 4, &flags, 2);
    memcpy(command + 6, &id, 2);
    memcpy(command + 8, &scd, 2);
    memcpy(command + 10, &request, 2);
    memcpy(command + 12, &address, 8);
    memcpy(command + 20, &value, 4);
    int done = 0;
    if (libusb_bulk_transfer(handle_, controlOut_, command, sizeof command, &done, 1000) != 0) return false;
    uint8_t ack[64];
    // An acknowledgement shorter than 12 bytes is a failure; the status is read from bytes 4 to 5,
    // and only zero means the camera took the write.
    if (libusb_bulk_transfer(handle_, controlIn_, ack, sizeof ack, &done, 1000) != 0 || done < 12) return false;
    uint16_t status;
    memcpy(&status, ack + 4, 2);
    return status == 0;
}

bool PlainStreamClient::Start(uint64_t payloadSize) {
    payloadSize_ = payloadSize;
    frameBuffers_.assign(frameBufferCount_, std::vector<uint8_t>(payloadSize, 0));
    const uint32_t count = static_cast<uint32_t>(payloadSize / transferSize_);
    const uint32_t rest = static_cast<uint32_t>(payloadSize % transferSize_);
    // For example, 1,000,000 bytes in 65536-byte transfers gives count 15 and rest 16960. The low
    // 16 bits are nonzero and rest exceeds 32, so 16928 and 32 are written.
    const bool split = (payloadSize & 0xFFFF) != 0 && rest > 32;
    if (!WriteRegister(kSirm + 0x1C, transferSize_) || !WriteRegister(kSirm + 0x20, count) ||
        !WriteRegister(kSirm + 0x24, split ? rest - 32 : rest) || !WriteRegister(kSirm + 0x28, split ? 32 : 0) ||
        !WriteRegister(kSirm + 0x04, 1))
        return false;
    buffers_.assign(kTransfers, std::vector<uint8_t>(transferSize_));
    running_ = true;
    for (int i = 0; i < kTransfers; ++i) {
        libusb_transfer* t = libusb_alloc_transfer(0);
        libusb_fill_bulk_transfer(t, handle_, streamIn_, buffers_[i].data(), transferSize_, &OnTransfer, this, 0);
        // Only transfers that submitted count in active_, but all are kept so Stop can cancel and
        // free them.
        if (libusb_submit_transfer(t) == 0) ++active_;
        transfers_.push_back(t);
    }
    // 8 is the start command, sent only after the reads are queued.
    return WriteRegister(kAcquisitionCommand, 8);
}

void PlainStreamClient::Stop() {
    if (!running_) return;
    WriteRegister(kAcquisitionCommand, 1);
    running_ = false;
    for (libusb_transfer* t : transfers_) libusb_cancel_transfer(t);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Cancelled transfers report back through OnTransfer only while events are pumped, so this
    // waits up to five seconds for active_ to reach zero.
    while (active_ > 0 && std::chrono::steady_clock::now() < deadline) {
        timeval tv{0, 100000};
        libusb_handle_events_timeout_completed(context_, &tv, nullptr);
    }
    for (libusb_transfer* t : transfers_) libusb_free_transfer(t);
    transfers_.clear();
}

void LIBUSB_CALL PlainStreamClient::OnTransfer(libusb_transfer* t) {
    PlainStreamClient* self = static_cast<PlainStreamClient*>(t->user_data);
    // Failed, cancelled or post-Stop completions are not resubmitted, so active_ falls toward
    // zero.
    if (t->status != LIBUSB_TRANSFER_COMPLETED || !self->running_) {
        --self->active_;
        return;
    }
    const uint32_t n = static_cast<uint32_t>(t->actual_length);
    uint32_t magic = 0;
    if (n >= 4) memcpy(&magic, t->buffer, 4);
    // A read of at most 64 bytes starting with the leader magic begins a new frame in the next
    // ring buffer.
    if (magic == kLeaderMagic && n <= 64) {
        self->received_ = 0;
        self->current_ = (self->current_ + 1) % self->frameBuffers_.size();
    } else if (magic == kTrailerMagic && n <= 64) {
        ++self->frames_;
    } else if (self->received_ + n <= self->payloadSize_) {
        memcpy(self->frameBuffers_[self->current_].data() + self->received_, t->buffer, n);
        self->received_ += n;
    }
    if (libusb_submit_transfer(t) != 0) --self->active_;
}

bool PlainStreamClient::WaitFrame() {
    const uint64_t target = frames_ + 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (frames_ < target) {
        // With no transfers in flight no frame can arrive, so it returns false at once instead of
        // waiting out the ten seconds.
        if (std::chrono::steady_clock::now() > deadline || active_ == 0) return false;
        timeval tv{0, 100000};
        libusb_handle_events_timeout_completed(context_, &tv, nullptr);
    }
    return true;
}
