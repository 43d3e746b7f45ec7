// The reference for the stream benchmark: a plain libusb client that programs the camera with
// raw control commands and receives its stream on 64 resubmitted transfers (64 KiB unless
// asked for another size, as the library's default), copying
// each frame's payload into the next of `frameBuffers` buffers in turn (as many as the
// library benchmark keeps queued), with no queues, locks or signals of its own.
#pragma once

#include <libusb.h>

#include <cstdint>
#include <vector>

class PlainStreamClient {
public:
    explicit PlainStreamClient(size_t frameBuffers, uint32_t transferSize = 65536);
    ~PlainStreamClient();
    bool Open();  // the first camera of the supported vendor
    bool Start(uint64_t payloadSize);
    void Stop();
    // Pumps libusb until one more whole frame (trailer) has arrived; false on a stall.
    bool WaitFrame();
    uint64_t PayloadSize() const { return payloadSize_; }

private:
    bool WriteRegister(uint64_t address, uint32_t value);
    static void LIBUSB_CALL OnTransfer(libusb_transfer* transfer);

    libusb_context* context_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
    uint8_t controlOut_ = 0, controlIn_ = 0, streamIn_ = 0;
    int controlInterface_ = -1, streamInterface_ = -1;
    uint16_t requestId_ = 0;
    uint64_t payloadSize_ = 0;
    std::vector<std::vector<uint8_t>> frameBuffers_;
    size_t current_ = 0;
    size_t frameBufferCount_;
    uint32_t transferSize_;
    uint64_t received_ = 0;
    uint64_t frames_ = 0;
    int active_ = 0;
    bool running_ = false;
    std::vector<libusb_transfer*> transfers_;
    std::vector<std::vector<uint8_t>> buffers_;
};
