#include <chrono>

namespace simtest {

template <typename Pred>
bool pumpUntil(libusb_context* ctx, Pred pred, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        timeval tv{0, 20000};
        libusb_handle_events_timeout_completed(ctx, &tv, nullptr);
    }
    return true;
}

}  // namespace simtest
