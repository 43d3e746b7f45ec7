/*
 * Wraps the simulator's control functions for the feature tests. Each helper looks a function up
 * by name through Sim<>, with its signature taken from the camsim.h declaration, and always
 * addresses simulated camera 0, with register accesses one quadlet (4 bytes) wide. The register
 * helpers fail the test on a nonzero return. They need a running simulator, so OpenCamera() or
 * Start() must come first.
 */
#include "FeatureTest.h"

#include "camsim.h"

// hCam stays 0 until Open() succeeds here.
void FeatureTest::OpenCamera(const std::string& simConfig)
{
    Start(simConfig);
    hCam = Open();
}

uint32_t FeatureTest::Reg(uint64_t address)
{
    uint32_t value = 0;
    // EXPECT instead of ASSERT because an ASSERT cannot be used in a function that returns a
    // value. On failure the test goes on with 0 as the value.
    EXPECT_EQ(Sim<decltype(&camsim_read_memory)>("camsim_read_memory")(0, address, &value, 4), 0) << std::hex << address;
    return value;
}

void FeatureTest::SetReg(uint64_t address, uint32_t value)
{
    ASSERT_EQ(Sim<decltype(&camsim_write_memory)>("camsim_write_memory")(0, address, &value, 4), 0) << std::hex << address;
}

void FeatureTest::Override(uint64_t address, uint32_t value)
{
    ASSERT_EQ(Sim<decltype(&camsim_override_register)>("camsim_override_register")(0, address, value), 0);
}

void FeatureTest::Restore(uint64_t address)
{
    ASSERT_EQ(Sim<decltype(&camsim_clear_register_override)>("camsim_clear_register_override")(0, address), 0);
}

void FeatureTest::HoldCommand(uint64_t address, bool held)
{
    ASSERT_EQ(Sim<decltype(&camsim_hold_command)>("camsim_hold_command")(0, address, held ? 1 : 0), 0);
}

void FeatureTest::StallPendingSender(uint32_t ms)
{
    ASSERT_EQ(Sim<decltype(&camsim_stall_pending_sender)>("camsim_stall_pending_sender")(0, ms), 0);
}

void FeatureTest::ForceStatus(uint64_t address, uint16_t genCpStatus)
{
    ASSERT_EQ(Sim<decltype(&camsim_set_gencp_status)>("camsim_set_gencp_status")(0, address, 4, genCpStatus), 0);
}

uint64_t FeatureTest::Writes(uint64_t address)
{
    // The count is returned as the simulator gives it; there is no status to check.
    return Sim<decltype(&camsim_register_write_count)>("camsim_register_write_count")(0, address);
}

uint64_t FeatureTest::Reads(uint64_t address)
{
    return Sim<decltype(&camsim_register_read_count)>("camsim_register_read_count")(0, address);
}
