// Tests against the real transport library and the simulated camera: a temporary SDK
// folder whose lib/ links the built transport, a simulator configuration of the test's
// choice, the library initialised, and the simulator's control functions at hand.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "OrvuU3vCamApi.h"
#include "TestSdk.h"
#include "camsim.h"

class SimCamera : public ::testing::Test {
protected:
    // simConfig: text of the simulator's configuration ("" for its default camera).
    void Start(const std::string& simConfig = "");
    void TearDown() override;

    // A function of the simulator's test API.
    template <class F>
    F Sim(const char* name)
    {
        return reinterpret_cast<F>(dlsym(m_usb, name));
    }

    // Opens camera 1 with GenICam use and the given description text (or the camera's own).
    uint32_t OpenCamera(uint64_t* phCam, const char* pXml = nullptr, uint32_t index = 1);
    // Node lookup that must succeed.
    uint64_t Node(uint64_t hCam, const char* name);
    int64_t IntValue(uint64_t hCam, const char* name);

    TestSdk sdk{CAMLIB_TRANSPORT};
    void* m_usb = nullptr;
};
