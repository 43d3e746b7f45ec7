// Fixture for tests on a stand-in camera library (StubCamLib.cpp): the stand-in is linked as
// lib/libOrvuU3vCamApi_64.so of the test SDK, and its test hooks script its answers.
#pragma once

#include <dlfcn.h>

#include <string>

#include "CamApiTest.h"

class StubTest : public CamApiTest {
protected:
    explicit StubTest(const char* stub = CAMAPI_STUB_COMPLETE) : CamApiTest(stub)
    {
        // Held open by the test so its hooks are reachable before and after the API loads it.
        m_stub = dlopen(stub, RTLD_NOW);
    }
    ~StubTest() override
    {
        if (m_stub != nullptr)
            dlclose(m_stub);
    }

    template <class F>
    F Hook(const char* name)
    {
        return reinterpret_cast<F>(dlsym(m_stub, name));
    }

    void SetStatus(const char* entryPoint, uint32_t status)
    {
        Hook<void (*)(const char*, uint32_t)>("stub_set_status")(entryPoint, status);
    }
    // The camera library calls since the last look, one per line.
    std::string Journal()
    {
        char text[8192];
        Hook<void (*)(char*, size_t)>("stub_take_journal")(text, sizeof text);
        return text;
    }
    void SetCameras(int32_t count) { Hook<void (*)(int32_t)>("stub_set_cameras")(count); }
    void SetRegister(uint64_t address, uint32_t value)
    {
        Hook<void (*)(uint64_t, uint32_t)>("stub_set_register")(address, value);
    }

    // Sys_Initialize and Sys_GetNumOfCameras with `cameras` stand-in cameras.
    void StartStub(int32_t cameras = 1)
    {
        SetCameras(cameras);
        ASSERT_EQ(Orvu::Sys_Initialize(0xFFFF), 0u);
        uint32_t count = 0;
        ASSERT_EQ(Orvu::Sys_GetNumOfCameras(&count), 0u);
        ASSERT_EQ(count, static_cast<uint32_t>(cameras));
        Journal();
    }

private:
    void* m_stub = nullptr;
};
