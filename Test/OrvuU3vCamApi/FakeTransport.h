// Test hooks of the fake transport library: a scripted stand-in for libOrvuU3vApi2_64
// with one device, a word-addressed register map, a call record, injected failures and
// a stream and event queue whose completions the test drives.
#pragma once

#include <cstdint>

extern "C" {

struct FakeRegCall {
    bool write;
    uint64_t address;
    uint16_t words;
};

typedef void (*fake_reset_fn)();
typedef void (*fake_set_word_fn)(uint64_t address, uint32_t value);
typedef uint32_t (*fake_get_word_fn)(uint64_t address);
typedef int (*fake_reg_calls_fn)(FakeRegCall* calls, int capacity);
// The n-th register call from now (0 = the next one) answers with this transport status
// and acknowledge status.
typedef void (*fake_fail_reg_call_fn)(int n, uint32_t transportStatus, uint16_t ackStatus);
typedef int (*fake_pipe_resets_fn)(uint32_t iFlg);
// Acknowledges report this many bytes more than were transferred.
typedef void (*fake_set_ack_extra_fn)(int bytes);
// Completes the oldest queued stream request: status, payload bytes, block id.
typedef int (*fake_complete_stream_fn)(uint32_t status, uint32_t payloadSize, uint64_t blockId);
typedef int (*fake_queued_stream_fn)();
// While set, queueing a stream request fails as it does once the camera is gone.
typedef void (*fake_refuse_stream_puts_fn)(bool refuse);
typedef int (*fake_complete_event_fn)(uint16_t eventId, const void* data, uint16_t length);

}
