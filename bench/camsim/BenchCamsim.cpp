// Stream throughput of the simulated USB3 Vision camera, read the way the transport
// library reads: a plain libusb client with 64 asynchronous 64 KiB transfers on the
// stream endpoint, resubmitted from their callbacks, events handled on one thread. The
// client programs the SIRM registers and starts acquisition itself through GenCP.
//
// Run it as is: without the simulator loaded it restarts itself with the simulator's
// folder first in LD_LIBRARY_PATH.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libusb-1.0/libusb.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "camsim.h"

namespace {

// Sixty-four transfers of 64 KiB give a 4 MiB receive area; all of them are queued at once so the
// stream endpoint always has a request waiting while callbacks resubmit.
constexpr int kTransfers = 64;
constexpr int kTransferSize = 65536;
// Offsets from this base are used below: 0x04 is written 1 just before acquisition starts and 0 at
// teardown, 0x08 is read back as the payload size, and 0x1C to 0x28 take the transfer sizes
// computed in start.
constexpr uint64_t kSirm = 0x20000;
constexpr uint64_t kAcquisitionCommand = 0x20303C;
constexpr uint64_t kFrameRateMode = 0x2030A8;  // 0: as fast as the camera can
constexpr uint64_t kWidth = 0x202098, kHeight = 0x2020A0, kPixelFormat = 0x220000;

class Client {
public:
    // Takes the first device in the list and claims interfaces 0 and 2; any failure returns false,
    // and the destructor still closes whatever handle and context were set.
    bool open() {
        if (libusb_init(&ctx_) != 0) return false;
        libusb_device** list = nullptr;
        ssize_t n = libusb_get_device_list(ctx_, &list);
        if (n < 1) return false;
        int r = libusb_open(list[0], &h_);
        libusb_free_device_list(list, 1);
        return r == 0 && libusb_claim_interface(h_, 0) == 0 && libusb_claim_interface(h_, 2) == 0;
    }
    // Order matters: acquisition and the stream are stopped first, then every transfer is
    // cancelled. Callbacks run only inside the event-handling call, so setting stopping_ after the
    // cancels still comes before any callback sees it. Events are pumped until active_ reaches
    // zero, because freeing a transfer still in flight is not allowed.
    ~Client() {
        if (h_) {
            write32(kAcquisitionCommand, 0);
            write32(kSirm + 0x04, 0);
            for (libusb_transfer* t : transfers_) libusb_cancel_transfer(t);
            stopping_ = true;
            timeval tv{0, 100000};
            while (active_ > 0) libusb_handle_events_timeout_completed(ctx_, &tv, nullptr);
            for (libusb_transfer* t : transfers_) libusb_free_transfer(t);
            libusb_release_interface(h_, 2);
            libusb_release_interface(h_, 0);
            libusb_close(h_);
        }
        if (ctx_) libusb_exit(ctx_);
    }

    // Builds a 24-byte command (prefix, flags, command id, 12 bytes of command data, request id,
    // 8-byte address, 4-byte value) in host byte order. It is sent on endpoint 0x01, and the
    // acknowledgement read from 0x81 succeeds only if it has at least 12 bytes and its 16-bit
    // status at offset 4 is zero.
    bool write32(uint64_t address, uint32_t value) {
        uint8_t c[24] = {};
        const uint32_t prefix = 0x43563355;
        // requestId_ advances on every command and wraps at 65535.
        const uint16_t flags = 0x4000, id = 0x0802, scd = 12, req = requestId_++;
        std::memcpy(c + 0, &prefix, 4);
        std::memcpy(c + 4, &flags, 2);
        std::memcpy(c + 6, &id, 2);
        std::memcpy(c + 8, &scd, 2);
        std::memcpy(c + 10, &req, 2);
        std::memcpy(c + 12, &address, 8);
        std::memcpy(c + 20, &value, 4);
        int done = 0;
        if (libusb_bulk_transfer(h_, 0x01, c, sizeof c, &done, 1000) != 0) return false;
        uint8_t ack[1024];
        if (libusb_bulk_transfer(h_, 0x81, ack, sizeof ack, &done, 2000) != 0 || done < 12) return false;
        uint16_t status;
        std::memcpy(&status, ack + 4, 2);
        return status == 0;
    }
    // Uses the same header with a different command id; bytes 20 and 21 stay zero and the length 8
    // goes at offset 22. The acknowledgement must be exactly 20 bytes, with the value at offset
    // 12. Any failure returns 0, which cannot be told apart from a real 0.
    uint64_t read64(uint64_t address) {
        uint8_t c[24] = {};
        const uint32_t prefix = 0x43563355;
        const uint16_t flags = 0x4000, id = 0x0800, scd = 12, req = requestId_++, length = 8;
        std::memcpy(c + 0, &prefix, 4);
        std::memcpy(c + 4, &flags, 2);
        std::memcpy(c + 6, &id, 2);
        std::memcpy(c + 8, &scd, 2);
        std::memcpy(c + 10, &req, 2);
        std::memcpy(c + 12, &address, 8);
        std::memcpy(c + 22, &length, 2);
        int done = 0;
        uint8_t ack[1024];
        if (libusb_bulk_transfer(h_, 0x01, c, sizeof c, &done, 1000) != 0) return 0;
        if (libusb_bulk_transfer(h_, 0x81, ack, sizeof ack, &done, 2000) != 0 || done != 20) return 0;
        uint64_t v;
        std::memcpy(&v, ack + 12, 8);
        return v;
    }

    // Programs the stream the way the transport does and starts free run at full speed.
    uint64_t start(uint32_t width, uint32_t height, uint32_t format) {
        write32(kPixelFormat, format);
        write32(kWidth, width);
        write32(kHeight, height);
        write32(kFrameRateMode, 0);
        const uint64_t p = read64(kSirm + 0x08);
        // Example: p = 2,304,000 gives p / k = 35 full transfers (2,293,760 bytes) and r = 10,240.
        // Because r is above 32, the remainder is split into 10,208 and 32. A p that is a multiple
        // of 65536 writes 0 and 0, and an r of 1 to 32 is written whole with 0 as the second size.
        const uint32_t k = kTransferSize, r = uint32_t(p % k);
        const bool split = (p & 0xFFFF) != 0 && r > 32;
        write32(kSirm + 0x1C, k);
        write32(kSirm + 0x20, uint32_t(p / k));
        write32(kSirm + 0x24, split ? r - 32 : r);
        write32(kSirm + 0x28, split ? 32 : 0);
        // The buffers are allocated before the transfers point into them and are never resized
        // afterwards, so those pointers stay valid.
        buffers_.assign(size_t(kTransfers) * kTransferSize, 0);
        for (int i = 0; i < kTransfers; ++i) {
            libusb_transfer* t = libusb_alloc_transfer(0);
            libusb_fill_bulk_transfer(t, h_, 0x83, buffers_.data() + size_t(i) * kTransferSize, kTransferSize,
                                      &Client::done, this, 0);
            // Every transfer is queued before the stream is enabled, so frames never arrive with
            // no request waiting.
            libusb_submit_transfer(t);
            transfers_.push_back(t);
            ++active_;
        }
        write32(kSirm + 0x04, 1);
        write32(kAcquisitionCommand, 8);
        // The payload size is returned so that stream() can work out how many frames fill an
        // iteration.
        return p;
    }

    // Handles events until `frames` trailers have arrived.
    void receive(uint64_t frames) {
        // The target is relative, so each call waits for that many more trailers. The loop also
        // ends once no transfer is left active, and each wait lasts at most 1 s.
        const uint64_t target = trailers_ + frames;
        timeval tv{1, 0};
        while (trailers_ < target && active_ > 0) libusb_handle_events_timeout_completed(ctx_, &tv, nullptr);
    }

    uint64_t payloadBytes = 0;
    uint64_t trailers() const { return trailers_; }

private:
    // Runs on the benchmark thread inside libusb event handling. An error, or a transfer that
    // finishes after stopping_ is set, retires that transfer. Otherwise the first four bytes
    // decide: the trailer magic counts a frame, the other magic is ignored, and anything else,
    // including buffers under 4 bytes, is added as payload. The same transfer and buffer are then
    // resubmitted.
    static void LIBUSB_CALL done(libusb_transfer* t) {
        auto* self = static_cast<Client*>(t->user_data);
        if (t->status != LIBUSB_TRANSFER_COMPLETED || self->stopping_) {
            --self->active_;
            return;
        }
        uint32_t magic = 0;
        if (t->actual_length >= 4) std::memcpy(&magic, t->buffer, 4);
        if (magic == 0x54563355) {
            ++self->trailers_;
        } else if (magic != 0x4C563355) {
            self->payloadBytes += uint64_t(t->actual_length);
        }
        if (libusb_submit_transfer(t) != 0) --self->active_;
    }

    libusb_context* ctx_ = nullptr;
    libusb_device_handle* h_ = nullptr;
    uint16_t requestId_ = 1;
    std::vector<uint8_t> buffers_;
    std::vector<libusb_transfer*> transfers_;
    // Counts transfers that are submitted and not yet retired; receive and the destructor stop
    // waiting when it reaches zero.
    int active_ = 0;
    bool stopping_ = false;
    uint64_t trailers_ = 0;
};

void stream(benchmark::State& state, uint32_t width, uint32_t height, uint32_t format, double linkRate) {
    // The simulator hooks are looked up at run time, so the benchmark is skipped instead of
    // failing to link when the simulator is absent.
    auto setRate = reinterpret_cast<decltype(&camsim_set_link_rate)>(dlsym(RTLD_DEFAULT, "camsim_set_link_rate"));
    auto reset = reinterpret_cast<decltype(&camsim_reset)>(dlsym(RTLD_DEFAULT, "camsim_reset"));
    if (!setRate || !reset) {
        state.SkipWithError("simulator not loaded");
        return;
    }
    reset();
    setRate(0, linkRate);
    Client client;
    if (!client.open()) {
        state.SkipWithError("cannot open the simulated camera");
        return;
    }
    const uint64_t payload = client.start(width, height, format);
    client.receive(4);  // warm up: buffers allocated, pattern rendered once
    const uint64_t startBytes = client.payloadBytes;
    // Each iteration receives about 256 MiB of frames. With a payload of 2,304,000 bytes that is
    // 268,435,456 / 2,304,000 = 116 frames. Payloads over 256 MiB still get one frame.
    const uint64_t framesPerIteration = std::max<uint64_t>(1, (256ull << 20) / payload);
    for (auto _ : state) client.receive(framesPerIteration);
    const uint64_t bytes = client.payloadBytes - startBytes;
    state.SetBytesProcessed(int64_t(bytes));
    // kIsRate divides these totals by the elapsed time; frames/s counts the frames requested per
    // iteration times the number of iterations.
    state.counters["payload_MB/s"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsRate);
    state.counters["frames/s"] =
        benchmark::Counter(double(framesPerIteration * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Stream_1920x1200_Mono8(benchmark::State& s) { stream(s, 1920, 1200, 0x01080001, 0); }
void BM_Stream_1920x1200_Mono16(benchmark::State& s) { stream(s, 1920, 1200, 0x01100007, 0); }
void BM_Stream_640x480_Mono8(benchmark::State& s) { stream(s, 640, 480, 0x01080001, 0); }
void BM_Stream_1024x768_Mono8(benchmark::State& s) { stream(s, 1024, 768, 0x01080001, 0); }
void BM_Stream_1280x1024_Mono8(benchmark::State& s) { stream(s, 1280, 1024, 0x01080001, 0); }
void BM_Stream_1920x1200_Mono8_Link400MBps(benchmark::State& s) { stream(s, 1920, 1200, 0x01080001, 400e6); }

// Real time is used because the thread spends most of its time blocked in libusb, which CPU time
// would not show.
BENCHMARK(BM_Stream_1920x1200_Mono8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Stream_1920x1200_Mono16)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Stream_640x480_Mono8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Stream_1024x768_Mono8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Stream_1280x1024_Mono8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Stream_1920x1200_Mono8_Link400MBps)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // The environment flag allows only one restart: if the simulator is still missing after it,
    // the benchmarks run and skip themselves with an error.
    if (!dlsym(RTLD_DEFAULT, "camsim_reset") && !std::getenv("CAMSIM_BENCH_RESTARTED")) {
        // The system libusb got loaded: run again with the simulator first.
        std::string path = CAMSIM_LIBRARY_DIR;
        if (const char* old = std::getenv("LD_LIBRARY_PATH")) path += std::string(":") + old;
        setenv("LD_LIBRARY_PATH", path.c_str(), 1);
        setenv("CAMSIM_BENCH_RESTARTED", "1", 1);
        // On success execv never returns, and the same arguments reach the new process.
        execv("/proc/self/exe", argv);
        std::perror("bench_camsim: restart");
        return 1;
    }
    // One camera whose frame rate is not what limits the stream.
    char config[] = "/tmp/bench_camsim_XXXXXX";
    // mkstemp replaces the XXXXXX with a unique name and creates the file.
    int fd = mkstemp(config);
    if (fd < 0) {
        std::perror("bench_camsim: config");
        return 1;
    }
    const char text[] = "[camera]\nmax_frame_rate = 1000000\n";
    // The length leaves out the array's terminating NUL.
    if (write(fd, text, sizeof text - 1) != ssize_t(sizeof text - 1)) return 1;
    close(fd);
    setenv("ORVU_CAMSIM_CONFIG", config, 1);
    auto reload = reinterpret_cast<decltype(&camsim_reload_config)>(dlsym(RTLD_DEFAULT, "camsim_reload_config"));
    // A simulator that is already loaded rereads its configuration from the variable set just
    // above.
    if (reload) reload();

    benchmark::Initialize(&argc, argv);
    int status = 0;
    // Unrecognised arguments give exit status 1 and no benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        status = 1;
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    // The temporary configuration is removed only after every benchmark has finished.
    unlink(config);
    return status;
}
