// Test control of the simulated USB3 Vision cameras.
//
// The simulator is a drop-in libusb-1.0 (libusb-1.0.so.0). Besides the libusb API it
// exports the functions below so tests can steer the cameras: plug and unplug them,
// inject faults on the control, stream and event channels, fire line triggers, and
// check received frames. Tests reach them with dlsym on the loaded libusb, so that a
// test binary linked against the system libusb still works (and can tell whether the
// simulator is what got loaded):
//
//     auto* reset = (camsim_reset_fn)dlsym(RTLD_DEFAULT, "camsim_reset");
//     if (!reset) { /* the real libusb got loaded */ }
//
// or declare the prototypes and link the simulator directly.
//
// Cameras are numbered 0 .. camsim_camera_count() - 1 in the order of the configuration
// (ORVU_CAMSIM_CONFIG, see README.md). Every function answers 0 (CAMSIM_OK) on success
// or a negative CAMSIM_ERR_* code, unless it says otherwise. All functions are thread
// safe and may be called before or after libusb_init.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(CAMSIM_BUILDING)
#define CAMSIM_API __attribute__((visibility("default")))
#else
#define CAMSIM_API
#endif

enum camsim_error {
    CAMSIM_OK = 0,
    CAMSIM_ERR_NO_CAMERA = -1,      // camera index out of range
    CAMSIM_ERR_INVALID_PARAM = -2,
    CAMSIM_ERR_STATE = -3,          // e.g. plugging a camera that is plugged
    CAMSIM_ERR_GENCP = -4           // register access answered a GenCP error status
};

// ---- Simulator state --------------------------------------------------------------

// Puts every camera back into its configured state: each one is unplugged and plugged
// in again as a new USB device with a factory-fresh camera (registers at power-up
// values, acquisition stopped, no saved user sets, the configured user-defined name),
// faults and counters cleared. Handles the host still holds answer
// LIBUSB_ERROR_NO_DEVICE afterwards, as after any unplug; close them first.
CAMSIM_API int camsim_reset(void);

// Number of configured cameras.
CAMSIM_API int camsim_camera_count(void);

// Reloads the configuration from ORVU_CAMSIM_CONFIG (or the default camera), replacing
// every camera (all are unplugged, then the new ones plugged). For tests that set the
// variable after the library was loaded.
CAMSIM_API int camsim_reload_config(void);

// ---- Plug state ---------------------------------------------------------------------

// Unplugs the camera at once: pending transfers complete with
// LIBUSB_TRANSFER_NO_DEVICE, calls on its handles answer LIBUSB_ERROR_NO_DEVICE, and
// hotplug callbacks get LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT.
CAMSIM_API int camsim_unplug(int camera);
// Unplugs the camera in the middle of its next frame, after the leader and about
// half of the payload have been sent (or at once if no frame starts within
// timeout_ms; 0 waits without limit).
CAMSIM_API int camsim_unplug_mid_frame(int camera, uint32_t timeout_ms);
// Plugs an unplugged camera back in as a new USB device (new libusb_device, new
// address), its registers at their power-up values (the default user set loaded, frame
// ids and the device clock from 0); the saved user sets and the user-defined name
// survive, as in a real camera's flash. Hotplug callbacks get
// LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED.
CAMSIM_API int camsim_plug(int camera);
// 1 while plugged, 0 while unplugged, or an error.
CAMSIM_API int camsim_is_plugged(int camera);
// The kernel's ids (as gettid answers) of the camera's own threads, its control, stream and
// event senders: up to `capacity` of them into `ids`, answering how many there are (none while
// unplugged). Each runs under a name that begins "camsim " and is listed from the moment the
// camera is plugged, so a program can place the camera, which is hardware of its own on a
// real system, on a processor apart from the host's.
CAMSIM_API int camsim_thread_ids(int camera, int* ids, int capacity);

// Another process holds the control interface: libusb_claim_interface on it answers
// LIBUSB_ERROR_BUSY (held = 1) until cleared (held = 0).
CAMSIM_API int camsim_set_held_by_other(int camera, int held);
// libusb_open answers LIBUSB_ERROR_ACCESS while denied = 1.
CAMSIM_API int camsim_set_access_denied(int camera, int denied);
// USB vendor string unreadable (libusb_get_string_descriptor_ascii fails for the
// manufacturer string index) while broken = 1.
CAMSIM_API int camsim_set_vendor_string_broken(int camera, int broken);

// ---- Control channel (GenCP) ----------------------------------------------------------

// Every READMEM/WRITEMEM touching [address, address + length) is answered with this
// GenCP status (and no data) until cleared with status 0. length 0 means 4.
CAMSIM_API int camsim_set_gencp_status(int camera, uint64_t address, uint32_t length,
                                       uint16_t status);
// The next round of the program's event handling that has completions to deliver waits
// `ms` before it delivers them, as a host event thread that the system does not schedule.
CAMSIM_API int camsim_stall_event_handling(uint32_t ms);
// Holds the program's event handling for a test: while held is 1, each round of it, once it
// has taken the completions (and hotplug notes) it is about to deliver, waits before it
// delivers them; camsim_pass_event_round lets one such round go on. held = 0 lets every
// round go. So a test can keep what arrives now for a later round, exactly as a round that
// already looked leaves it.
CAMSIM_API int camsim_hold_event_handling(int held);
CAMSIM_API int camsim_pass_event_round(void);
// 1 once a round waits at that hold (waiting up to timeout_ms; 0 waits without limit),
// else 0. A round that camsim_pass_event_round has let go no longer counts, even before it
// has moved on: after a pass, this waits for the next round, which holds whatever arrived
// behind the one that was let go.
CAMSIM_API int camsim_wait_event_round_held(uint32_t timeout_ms);
// Calls of libusb_interrupt_event_handler (a program waking its event thread) since the
// library was loaded, and a wait until they reach `count` (1, or 0 after timeout_ms; 0 waits
// without limit).
CAMSIM_API uint64_t camsim_event_interrupts(void);
CAMSIM_API int camsim_wait_event_interrupts(uint64_t count, uint32_t timeout_ms);
// The thread that sends the PENDING_ACKs of a slow write is not scheduled for `ms` before
// its next one, as a thread that a loaded host starves; the camera's clock goes on.
CAMSIM_API int camsim_stall_pending_sender(int camera, uint32_t ms);
// Delay before every acknowledge (0 = answer at once).
CAMSIM_API int camsim_set_ack_delay(int camera, uint32_t delay_ms);
// The next `count` commands are executed but get no acknowledge.
CAMSIM_API int camsim_drop_acks(int camera, uint32_t count);
// The next `count` commands are answered with `pending` PENDING_ACKs, one every
// interval_ms (each announcing timeout_ms), before their final acknowledge.
CAMSIM_API int camsim_set_pending_acks(int camera, uint32_t count, uint32_t pending,
                                       uint32_t interval_ms, uint16_t timeout_ms);
// The next `count` READMEM acknowledges carry `delta` bytes more (positive) or fewer
// (negative) data than asked for; the SCD length field matches the bytes sent.
CAMSIM_API int camsim_set_ack_length_error(int camera, uint32_t count, int32_t delta);
// Number of GenCP commands the camera has received since the last reset.
CAMSIM_API uint64_t camsim_command_count(int camera);

// Points where one call on a camera can be held, so that a test acts (an unplug, most
// often) while the host is exactly there.
enum camsim_hold_point {
    CAMSIM_HOLD_NONE = 0,
    CAMSIM_HOLD_ACK = 1,          // the camera is about to send a command's final acknowledge
                                  // (after its PENDING_ACKs)
    CAMSIM_HOLD_COMMAND = 2,      // the host submits a transfer on the control OUT endpoint
    CAMSIM_HOLD_ACK_ARM = 3,      // the host submits a transfer on the control IN endpoint
                                  // outside its event handling (it starts a new reader there,
                                  // rather than re-arming a completed transfer)
    CAMSIM_HOLD_ACK_CANCEL = 4,   // the host cancels a transfer on the control IN endpoint
    CAMSIM_HOLD_CLEAR_HALT = 5,   // the host clears the halt of a control endpoint
    CAMSIM_HOLD_CLAIM = 6,        // the host claims one of the camera's interfaces (the held
                                  // call finds out whether it gets it once it goes on)
    CAMSIM_HOLD_MID_FRAME = 7     // the camera has sent a block's leader and half its payload
                                  // (the rest follows once released)
};
// The call that reaches `point` on this camera after `skip` others have passed it waits there
// until camsim_release_hold, or until the camera is unplugged (the call then goes on and
// finds the camera gone). One hold at a time; arming replaces an earlier one.
CAMSIM_API int camsim_hold_at(int camera, int point, uint32_t skip);
// 1 once a call waits at the hold (waiting up to timeout_ms; 0 waits without limit), else 0.
CAMSIM_API int camsim_wait_held(int camera, uint32_t timeout_ms);
// Lets a held call go on, and disarms the hold.
CAMSIM_API int camsim_release_hold(int camera);

// Direct register access for tests, bypassing USB (same register map and GenCP status
// as the control channel; no faults applied). Answers 0 or the GenCP status (> 0), or
// a negative CAMSIM_ERR_*.
CAMSIM_API int camsim_read_memory(int camera, uint64_t address, void* data, uint32_t length);
CAMSIM_API int camsim_write_memory(int camera, uint64_t address, const void* data,
                                   uint32_t length);

// ---- Register faults (what a healthy camera never shows) ----------------------------------

// Reads of the quadlet at `address` (4-byte aligned) over the control channel answer
// `value` in place of the camera's own, also inside longer reads, until cleared. Writes
// still reach the camera under its own rules. So a test can show a host an inquiry bit
// clear, N different from D, a step, an increment of 0, an offset above its maximum or a
// 64-bit size of 4 GiB and more. camsim_read_memory keeps showing the camera's own value.
CAMSIM_API int camsim_override_register(int camera, uint64_t address, uint32_t value);
CAMSIM_API int camsim_clear_register_override(int camera, uint64_t address);
// A command that never reports done: while held, once the host has written the quadlet
// at `address`, reads over the control channel answer the value it wrote (a GenICam
// command counts as done when its register reads back something other than its command
// value). The command itself still runs. held = 0 releases it. A stuck user set save:
// hold UserSetSave (0x220048) and override UserSetDone (0x220050) with 0.
CAMSIM_API int camsim_hold_command(int camera, uint64_t address, int held);
// WRITEMEM commands that touched the quadlet at `address` since the last reset, however
// they were answered: lets a test check that a host refused a value without writing it.
CAMSIM_API uint64_t camsim_register_write_count(int camera, uint64_t address);
// READMEM commands that touched the quadlet at `address` since the last reset, however they
// were answered: how often a host polled a status register.
CAMSIM_API uint64_t camsim_register_read_count(int camera, uint64_t address);

// ---- Stream channel -----------------------------------------------------------------------

enum camsim_stream_fault {
    CAMSIM_STREAM_OK = 0,
    CAMSIM_STREAM_TRAILER_STATUS = 1,   // trailer status := param (0 means 0xA101)
    CAMSIM_STREAM_BLOCK_ID_MISMATCH = 2,// trailer block id := leader block id + param (0 means 1)
    CAMSIM_STREAM_MISSING_TRAILER = 3,  // no trailer is sent
    CAMSIM_STREAM_SHORT_PAYLOAD = 4,    // param bytes (0 means 1) fewer payload bytes; trailer tells the truth
    CAMSIM_STREAM_LONG_PAYLOAD = 5,     // param bytes (0 means 1) more payload bytes, sent as an extra
                                        // write after the final transfers; trailer tells the truth
    CAMSIM_STREAM_LEADER_MAGIC_IN_PAYLOAD = 6, // first payload write starts with "U3VL"
    CAMSIM_STREAM_MISSING_LEADER = 7,   // no leader is sent
    CAMSIM_STREAM_WRONG_VALID_SIZE = 8, // trailer's valid payload size := real size + param (0 means 1)
    CAMSIM_STREAM_SHORT_LEADER = 9,     // only the first param bytes (0 means 10) of the leader are sent
    CAMSIM_STREAM_LEADER_SIZE_FIELD = 10,// the leader's size field := param (0 means 8); all of it is sent
    CAMSIM_STREAM_SHORT_HEIGHT = 11,    // a frame of variable height: only the first param lines (0 means
                                        // half of them) are sent; the trailer's valid payload size and
                                        // SizeY say so, the leader keeps the full height
    CAMSIM_STREAM_CHUNK_DATA = 12       // the block is chunk data (leader payload type 0x4000, its image
                                        // fields left as they were) of param bytes (0 means 64); the
                                        // trailer tells the truth, with chunk layout id 0x1000 where
                                        // an image trailer has SizeY
};
// The next `frames` frames carry this fault (frames 0 clears any pending fault).
CAMSIM_API int camsim_set_stream_fault(int camera, int fault, uint32_t frames, uint64_t param);
// Frames (blocks) sent completely or partly (at least their first transfer went out) since
// the last reset, and the block id the next frame will carry. A frame's block id is also the
// FrameID of its events; a frame the camera drops (stream interface off, image buffer full)
// leaves a gap.
CAMSIM_API uint64_t camsim_frames_sent(int camera);
CAMSIM_API uint64_t camsim_next_block_id(int camera);
// Free-run frames the camera could not take because it was still sending an earlier one
// (the host drains the stream slower than the frame rate) since the camera powered up.
// They leave no gap in the block ids; a benchmark counts them as lost.
CAMSIM_API uint64_t camsim_frames_missed(int camera);
// The host's usbfs memory limit (the kernel's usbcore.usbfs_memory_mb, 16 MiB by default on
// Linux) in bytes: the buffers of all transfers submitted at the same time, on every camera
// and context together, may not exceed it, and a submission that would answers
// LIBUSB_ERROR_NO_MEM, as libusb does on Linux. 0 (the default, also after camsim_reset):
// no limit. camsim_usbfs_memory_used gives the bytes submitted now.
CAMSIM_API int camsim_set_usbfs_memory(uint64_t bytes);
CAMSIM_API uint64_t camsim_usbfs_memory_used(void);
// Link rate limit in bytes per second (0 = unlimited); overrides the configuration
// until the next reset.
CAMSIM_API int camsim_set_link_rate(int camera, double bytes_per_second);

// The payload size of the current layout (what "required payload size" in the stream
// registers says), or 0 for an unknown camera.
CAMSIM_API uint64_t camsim_payload_size(int camera);
// Renders the image the camera sends for this block id with its current layout into
// dst (at least camsim_payload_size bytes). Answers the bytes written or a negative
// CAMSIM_ERR_*.
CAMSIM_API int64_t camsim_render_frame(int camera, uint64_t block_id, void* dst, uint64_t size);
// The block id stamped into a received payload.
CAMSIM_API uint64_t camsim_stamped_block_id(const void* payload, size_t length);

// ---- Event channel ------------------------------------------------------------------------

enum camsim_event_fault {
    CAMSIM_EVENT_OK = 0,
    CAMSIM_EVENT_BAD_PREFIX = 1,        // prefix is not "U3VE"
    CAMSIM_EVENT_SHORT_PACKET = 2,      // only the first param bytes (0 means 20) are sent
    CAMSIM_EVENT_LENGTH_TOO_LARGE = 3,  // length field announces param (0 means 0xFFFF) bytes
    CAMSIM_EVENT_DROP = 4,              // the packet is not sent
    CAMSIM_EVENT_OVERSIZE = 5           // the packet is sent even when it is longer than Maximum
                                        // Event Transfer Length (which a healthy camera never does);
                                        // a packet that fits takes the fault without effect
};
// The next `events` event packets carry this fault (0 clears).
CAMSIM_API int camsim_set_event_fault(int camera, int fault, uint32_t events, uint32_t param);
// Queues an event packet with this id and data, sent while event control is on
// (regardless of the camera's notification enables). data may be NULL when length is 0.
CAMSIM_API int camsim_inject_event(int camera, uint16_t event_id, const void* data,
                                   uint32_t length);
// Event packets sent since the last reset.
CAMSIM_API uint64_t camsim_events_sent(int camera);

// ---- Camera inputs ------------------------------------------------------------------------

// An edge on an input line (line-trigger mode fires on the configured edge).
CAMSIM_API int camsim_line_edge(int camera, uint32_t line, int rising);

// ---- Addresses -----------------------------------------------------------------------------

// Where the simulator keeps the bootstrap blocks (also readable through ABRM/SBRM).
#define CAMSIM_SBRM_ADDRESS 0x1D8ull        // value of the ABRM SBRM address register...
#define CAMSIM_SBRM_BASE 0x10000ull         // ...which points here
#define CAMSIM_MANIFEST_ADDRESS 0x1D0ull    // value of the ABRM manifest table address register...
#define CAMSIM_MANIFEST_BASE 0x18000ull     // ...which points here
#define CAMSIM_SIRM_BASE 0x20000ull
#define CAMSIM_EIRM_BASE 0x30000ull
#define CAMSIM_DESCRIPTION_BASE 0x40000ull  // description file bytes (plain or ZIP)

typedef int (*camsim_reset_fn)(void);

#ifdef __cplusplus
}
#endif
