// Fixture for the feature functions on a simulated camera: one open camera, and the
// simulator's register faults at hand to reach what a healthy camera never shows and to read
// back what the camera holds.
#pragma once

#include <cstdint>
#include <string>

#include "CamApiTest.h"

class FeatureTest : public CamApiTest {
protected:
    // Starts the simulator with `simConfig` ("" for its default camera) and opens camera 0.
    void OpenCamera(const std::string& simConfig = "");

    // The camera's own register value (not what an override shows the host).
    uint32_t Reg(uint64_t address);
    void SetReg(uint64_t address, uint32_t value);
    // What the host reads from the quadlet until Restore().
    void Override(uint64_t address, uint32_t value);
    void Restore(uint64_t address);
    void HoldCommand(uint64_t address, bool held);
    void ForceStatus(uint64_t address, uint16_t genCpStatus);
    // The simulator's PENDING_ACK sender is not scheduled for `ms` before its next one.
    void StallPendingSender(uint32_t ms);
    // Writes of the host that reached the quadlet since the camera was opened.
    uint64_t Writes(uint64_t address);
    // Reads of the host that reached the quadlet since the camera was opened.
    uint64_t Reads(uint64_t address);
    // The camera streams (the stream interface is on).
    void Streaming(bool on) { SetReg(0x20004, on ? 1 : 0); }

    Orvu::CAM_HANDLE hCam = 0;
};
