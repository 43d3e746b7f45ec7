// One streaming case in this process: a simulated Mono8 camera behind a link of
// kLinkBytesPerSecond, free-running at the frame rate that fills kLinkShare of it, received by
// one client for a window of wall time. What the host spent is the processor time of the
// process less that of the simulator's own threads (the camera, which is hardware on a real
// system).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

constexpr double kLinkBytesPerSecond = 400e6;  // what USB3 carries
constexpr double kLinkShare = 0.95;

// Aravis: the outside USB3 Vision host (libaravis's stream in its default mode, its own
// transfer size) where it is installed. CamApi: the camera API's request model (Strm_Open).
// Our libraries come from STREAM_BENCH_LIBS when it names a folder (an earlier build's).
enum class StreamClient { Plain, Transport, Simple, CamApi, Aravis };

struct StreamCaseResult {
    bool ok = false;
    std::string error;
    double wallSeconds = 0;
    double hostCpuSeconds = 0;  // every thread but the simulator's
    double simCpuSeconds = 0;
    uint64_t frames = 0;        // complete frames the client received
    uint64_t bytes = 0;
    uint64_t missed = 0;        // frames the camera could not take: the host drained too slowly
    uint64_t lost = 0;          // frames the transport dropped for want of a queued request
    uint64_t failed = 0;        // frames completed with an error status or a wrong size
    uint64_t busy = 0;          // simple mode: frames that found their ring slot held
    uint64_t callbacks = 0;     // simple mode: image-acquired callbacks
    // Where the threads ran and at what scheduling class, read back from the kernel (at the
    // start of the window and again at its end for the camera; at its end for the host):
    int cameraThreads = 0;      // the simulator's threads (the camera), as it lists them
    int cameraPlaced = 0;       // of those, allowed the camera's processor alone (where one is
                                // asked) and running SCHED_RR; the case fails unless all are
    std::string cameraCpus;     // the processors they may use, e.g. "5"
    int hostThreads = 0;        // every other thread of the process
    int realtimeThreads = 0;    // of those, running SCHED_RR
    double realtimeShare = 0;   // their share of the host threads' processor time in the window
    std::string hostCpus;       // the processors the host's threads may use, e.g. "6-7"
    uint64_t startupLost = 0;   // missed and lost from the start until the window opened
    int64_t syscalls = -1;      // system calls of the host's threads in the window (-1: not counted)
    uint64_t switches = 0;      // their context switches in the window
};

// The round-robin priority of the reference clients' threads when they run real-time: that of
// the transport's event thread, which receives our stream.
constexpr int kReferencePriority = 30;

// The simulator's threads run SCHED_RR, on simulatorCpu alone unless it is < 0 (then where
// the process runs). refuseRealtime: the host's threads run as an ordinary user's, refused
// real-time scheduling (our clients). referenceRealtime: the plain client's thread and
// aravis's own threads run SCHED_RR at kReferencePriority, as our library's do (the plain and
// aravis clients). transferSize: the bulk transfer size our clients and the plain client ask
// for (aravis picks its own).
StreamCaseResult RunStreamCase(StreamClient client, uint32_t width, uint32_t height, double seconds,
                               int simulatorCpu, bool refuseRealtime, bool referenceRealtime,
                               uint32_t transferSize);

// The simulated camera's test interface, found in this process (the simulator is the libusb it
// loaded), and where the camera's threads are to run.
struct Simulator {
    int (*reload)() = nullptr;
    uint64_t (*payloadSize)(int) = nullptr;
    uint64_t (*framesMissed)(int) = nullptr;
    int (*writeMemory)(int, uint64_t, const void*, uint32_t) = nullptr;
    int (*cameraCount)() = nullptr;
    int (*threadIds)(int, int*, int) = nullptr;
    int cpu = -1;  // where the camera's threads are to run (< 0: where the process runs)
    bool Load();
    // The threads of every camera, as the simulator lists them.
    std::vector<pid_t> CameraThreads() const;
};

// Moves every listed camera thread to sim.cpu (where one is asked) at SCHED_RR. Answers what
// could not be done, or nothing.
std::string PlaceSimulatorThreads(const Simulator& sim);
// Answers which camera thread is not where PlaceSimulatorThreads put it (or which thread named
// as the camera's the simulator does not list), or nothing; fills the result's camera fields.
std::string CheckCameraThreads(const Simulator& sim, StreamCaseResult& result);

std::string FormatResult(const StreamCaseResult& result);
bool ParseResult(const std::string& line, StreamCaseResult* result);
