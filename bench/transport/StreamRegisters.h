// The camera registers the stream benchmarks program through the transport, as the camera
// library would: the stream's SIRM settings, acquisition start and stop, and the frame rate.
#pragma once

#include <cstdint>

#include "U3vApi.h"

constexpr uint64_t kSirm = 0x20000;
constexpr uint64_t kAcquisitionCommand = 0x20303C;  // 8 starts, 1 stops
constexpr uint64_t kFrameRateMode = 0x2030A8;       // 0: the camera's own (configured) maximum

// One acknowledged register write; false unless the camera took it.
bool WriteWord(U3V_HANDLE hDev, uint64_t address, uint32_t value);
// The SIRM settings the camera library programs for a payload in transfers of `k` bytes.
bool ProgramStream(U3V_HANDLE hDev, uint64_t payload, uint32_t k);
