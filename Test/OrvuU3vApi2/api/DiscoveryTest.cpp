// Finding and ordering simulated cameras, their device information, and the effects of
// unplugging one camera, a camera held by another process, missing access rights and an
// unreadable vendor string.
#include <cstring>
#include <string>
#include <thread>

#include "TransportFixture.h"

namespace {

const char* const kThreeCamerasAndAStranger = R"(
[camera]
model = OC-B
serial = S002
family = OC-FAM
version = 2.1.0
info = second shelf
user_name = left
[camera]
model = OC-A
serial = S009
[camera]
model = OC-B
serial = S001
[camera]
vendor_id = 0x1234
model = AAA-OTHER-MAKER
serial = X1
)";

using Discovery = TransportTest;

TEST_F(Discovery, CamerasAreListedByModelThenSerialAndStrangersAreLeftOut) {
    REQUIRE_SIMULATOR();
    UseCameras(kThreeCamerasAndAStranger);
    ASSERT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
    ASSERT_EQ(DeviceCount(), 3u);
    const char* const expected[3][2] = {{"OC-A", "S009"}, {"OC-B", "S001"}, {"OC-B", "S002"}};
    for (uint32_t i = 1; i <= 3; ++i) {
        U3V_DEVICE_INFO info{};
        ASSERT_EQ(U3vGetDeviceInfo(i, &info), U3V_API_STS_SUCCESS);
        EXPECT_STREQ(info.ModelName, expected[i - 1][0]) << i;
        EXPECT_STREQ(info.SerialNumber, expected[i - 1][1]) << i;
        EXPECT_STREQ(info.VendorName, "Orvu");
        EXPECT_EQ(info.InUse, 0);
    }
    U3V_DEVICE_INFO info{};
    EXPECT_EQ(U3vGetDeviceInfo(0, &info), U3V_API_STS_INVALID_DEVICE_INDEX);
    EXPECT_EQ(U3vGetDeviceInfo(4, &info), U3V_API_STS_INVALID_DEVICE_INDEX);
    U3V_HANDLE h = 0;
    EXPECT_EQ(U3vDevOpen(4, nullptr, &h), U3V_API_STS_INVALID_DEVICE_INDEX);
    EXPECT_EQ(U3vDevOpen(0, nullptr, &h), U3V_API_STS_INVALID_DEVICE_INDEX);
}

TEST_F(Discovery, DeviceInformationTexts) {
    REQUIRE_SIMULATOR();
    UseCameras(kThreeCamerasAndAStranger);
    ASSERT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
    // By index (handle 0) and by the handle of the opened camera: the same texts.
    U3V_HANDLE hDev = 0;
    ASSERT_EQ(U3vDevOpen(3, nullptr, &hDev), U3V_API_STS_SUCCESS);
    for (U3V_HANDLE h : {U3V_HANDLE{0}, hDev}) {
        EXPECT_EQ(Text(h, 3, 1), "Orvu");
        EXPECT_EQ(Text(h, 3, 2), "OC-B");
        EXPECT_EQ(Text(h, 3, 3), "OC-FAM");
        EXPECT_EQ(Text(h, 3, 4), "2.1.0");
        EXPECT_EQ(Text(h, 3, 5), "second shelf");
        EXPECT_EQ(Text(h, 3, 6), "S002");
        EXPECT_EQ(Text(h, 3, 7), "left");
        EXPECT_EQ(Text(h, 3, 8).size(), 12u);
    }
    U3V_DEVICE_INFO info{};
    ASSERT_EQ(U3vDevGetDeviceInfo(hDev, &info), U3V_API_STS_SUCCESS);
    EXPECT_STREQ(info.SerialNumber, "S002");
    EXPECT_EQ(info.InUse, 1);
    EXPECT_NE(info.U3VVersion, 0u);

    // Size negotiation: NULL buffer gives the size with terminator; too small gives 9.
    uint64_t size = 0;
    ASSERT_EQ(U3vDevGetInformation(0, 3, 6, &size, nullptr), U3V_API_STS_SUCCESS);
    EXPECT_EQ(size, 5u);
    char buffer[8];
    memset(buffer, 'x', sizeof buffer);
    size = 4;
    EXPECT_EQ(U3vDevGetInformation(0, 3, 6, &size, buffer), U3V_API_STS_BUFFER_TOO_SMALL);
    EXPECT_EQ(buffer[0], 'x');
    // An empty text answers size 0 and an empty string.
    size = sizeof buffer;
    ASSERT_EQ(U3vDevGetInformation(0, 1, 7, &size, buffer), U3V_API_STS_SUCCESS);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(buffer[0], '\0');
    // Selectors outside 1..8, indices outside the list, handles that are not open.
    EXPECT_EQ(U3vDevGetInformation(0, 1, 0, &size, buffer), U3V_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(U3vDevGetInformation(0, 1, 9, &size, buffer), U3V_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(U3vDevGetInformation(0, 4, 1, &size, buffer), U3V_API_STS_INVALID_DEVICE_INDEX);
    EXPECT_EQ(U3vDevGetInformation(0x77, 1, 1, &size, buffer), U3V_API_STS_INVALID_DEVICE_HANDLE);

    U3V_PARENT_ADP_INFO adp{};
    ASSERT_EQ(U3vDevGetParentAdpInfo(hDev, 0, &adp), U3V_API_STS_SUCCESS);
    EXPECT_EQ(adp.MaxTransferSize, 65536u);
    EXPECT_NE(adp.DeviceAddress, 0u);
    EXPECT_EQ(U3vDevGetParentAdpInfo(0, 9, &adp), U3V_API_STS_INVALID_DEVICE_INDEX);
}

TEST_F(Discovery, UnpluggedCameraLeavesTheListAndTheOthersKeepTheirChannels) {
    REQUIRE_SIMULATOR();
    UseCameras(kThreeCamerasAndAStranger);
    ASSERT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
    U3V_HANDLE first = 0, second = 0;
    ASSERT_EQ(U3vDevOpen(1, nullptr, &first), U3V_API_STS_SUCCESS);   // OC-A S009, camera 1
    ASSERT_EQ(U3vDevOpen(2, nullptr, &second), U3V_API_STS_SUCCESS);  // OC-B S001, camera 2
    EXPECT_EQ(U3vDevOpen(2, nullptr, &second), U3V_API_STS_ALREADY_OPENED);
    const uint32_t before = ReadWord(second, kSiPayloadTransferSize);

    ASSERT_EQ(sim_.unplug(1), 0);  // OC-A S009
    ASSERT_EQ(DeviceCount(), 2u);
    // Its handle reaches no camera; it is still the application's to close.
    EXPECT_EQ(U3vDevReset(first), U3V_API_STS_DEVICE_NOT_RESPONDING);
    EXPECT_EQ(ReadWord(second, kSiPayloadTransferSize), before);
    U3V_DEVICE_INFO info{};
    ASSERT_EQ(U3vGetDeviceInfo(1, &info), U3V_API_STS_SUCCESS);
    EXPECT_STREQ(info.SerialNumber, "S001");
    EXPECT_EQ(info.InUse, 1);
    EXPECT_EQ(U3vDevClose(second), U3V_API_STS_SUCCESS);
    ASSERT_EQ(U3vGetDeviceInfo(1, &info), U3V_API_STS_SUCCESS);
    EXPECT_EQ(info.InUse, 0);
    EXPECT_EQ(U3vDevClose(first), U3V_API_STS_SUCCESS);
}

TEST_F(Discovery, CameraHeldElsewhereIsListedInUseAndCannotBeOpened) {
    REQUIRE_SIMULATOR();
    ASSERT_EQ(sim_.set_held_by_other(0, 1), 0);
    ASSERT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
    ASSERT_EQ(DeviceCount(), 1u);
    U3V_DEVICE_INFO info{};
    ASSERT_EQ(U3vGetDeviceInfo(1, &info), U3V_API_STS_SUCCESS);
    EXPECT_EQ(info.InUse, 1);
    U3V_HANDLE h = 0;
    EXPECT_EQ(U3vDevOpen(1, nullptr, &h), U3V_API_STS_ALREADY_OPENED);
    ASSERT_EQ(U3vGetDeviceInfo(1, &info), U3V_API_STS_SUCCESS);
    EXPECT_EQ(info.InUse, 1) << "a refused open leaves the flag as it was";
    ASSERT_EQ(sim_.set_held_by_other(0, 0), 0);
    EXPECT_EQ(U3vDevOpen(1, nullptr, &h), U3V_API_STS_SUCCESS);
}

// The in-use mark follows this library's opens and closes, however late the USB handle of an
// earlier open really closes. The simulator makes the moment certain: with the event thread
// held, a closing reader's cancelled transfers cannot end, so the close leaves them, and the
// handle, to end when the test lets the event thread go; that comes after the next open of
// the camera, or inside it (held where it starts its acknowledge reader). A read on a second
// camera marks the moment: its acknowledge is delivered in a round after the cancellations.
TEST_F(Discovery, AHandleThatClosesLateLeavesTheInUseMarkOfTheNextOpen) {
    REQUIRE_SIMULATOR();
    UseCameras("[camera]\nserial = A1\n[camera]\nserial = A2\n");
    ASSERT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
    U3V_HANDLE witness = 0;
    ASSERT_EQ(U3vDevOpen(2, nullptr, &witness), U3V_API_STS_SUCCESS);
    for (bool insideTheOpen : {false, true}) {
        SCOPED_TRACE(insideTheOpen ? "closed inside the next open" : "closed after the next open");
        U3V_HANDLE first = 0, next = 0;
        ASSERT_EQ(U3vDevOpen(1, nullptr, &first), U3V_API_STS_SUCCESS);
        EventHandlingHeld eventThread(sim_);
        ASSERT_EQ(U3vDevClose(first), U3V_API_STS_SUCCESS);
        U3V_API_STATUS status = 0xFFFF;
        if (insideTheOpen) {
            ASSERT_EQ(sim_.hold_at(0, CAMSIM_HOLD_ACK_ARM, 0), 0);
            std::thread opener([&] { status = U3vDevOpen(1, nullptr, &next); });
            EXPECT_EQ(sim_.wait_held(0, 30000), 1);
            eventThread.Release();
            ReadWord(witness, kSiPayloadTransferSize);
            sim_.release_hold(0);
            opener.join();
        } else {
            status = U3vDevOpen(1, nullptr, &next);
            eventThread.Release();
            ReadWord(witness, kSiPayloadTransferSize);
        }
        ASSERT_EQ(status, U3V_API_STS_SUCCESS);
        U3V_DEVICE_INFO info{};
        ASSERT_EQ(U3vGetDeviceInfo(1, &info), U3V_API_STS_SUCCESS);
        EXPECT_EQ(info.InUse, 1) << "the late close cleared the mark of the open that followed it";
        ASSERT_EQ(U3vDevClose(next), U3V_API_STS_SUCCESS);
        ASSERT_EQ(U3vGetDeviceInfo(1, &info), U3V_API_STS_SUCCESS);
        EXPECT_EQ(info.InUse, 0);
    }
}

// An open refused (the interface is claimed) while another is under way, held by the
// simulator after its claim, leaves the mark of the open that wins.
TEST_F(Discovery, AnOpenRefusedWhileAnotherIsUnderWayLeavesTheWinnersInUseMark) {
    REQUIRE_SIMULATOR();
    ASSERT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
    ASSERT_EQ(sim_.hold_at(0, CAMSIM_HOLD_ACK_ARM, 0), 0);
    U3V_HANDLE winner = 0, refused = 0;
    U3V_API_STATUS status = 0xFFFF;
    std::thread opener([&] { status = U3vDevOpen(1, nullptr, &winner); });
    EXPECT_EQ(sim_.wait_held(0, 30000), 1);
    EXPECT_EQ(U3vDevOpen(1, nullptr, &refused), U3V_API_STS_ALREADY_OPENED);
    sim_.release_hold(0);
    opener.join();
    ASSERT_EQ(status, U3V_API_STS_SUCCESS);
    U3V_DEVICE_INFO info{};
    ASSERT_EQ(U3vGetDeviceInfo(1, &info), U3V_API_STS_SUCCESS);
    EXPECT_EQ(info.InUse, 1);
    EXPECT_EQ(U3vDevClose(winner), U3V_API_STS_SUCCESS);
    ASSERT_EQ(U3vGetDeviceInfo(1, &info), U3V_API_STS_SUCCESS);
    EXPECT_EQ(info.InUse, 0);
}

// The refusal may also come after the winner has attached: an open that found the camera free
// is held at its claim while a second open of it runs to its end, and is refused once it goes
// on. The mark of the open that holds the camera stays.
TEST_F(Discovery, AnOpenRefusedAfterAnotherHasAttachedLeavesTheWinnersInUseMark) {
    REQUIRE_SIMULATOR();
    ASSERT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
    ASSERT_EQ(sim_.hold_at(0, CAMSIM_HOLD_CLAIM, 0), 0);
    U3V_HANDLE winner = 0, refused = 0;
    U3V_API_STATUS status = 0xFFFF;
    std::thread loser([&] { status = U3vDevOpen(1, nullptr, &refused); });
    const int held = sim_.wait_held(0, 30000);
    // Only the first claim is held: this open claims, starts its reader and attaches.
    const U3V_API_STATUS won = held == 1 ? U3vDevOpen(1, nullptr, &winner) : 0xFFFF;
    sim_.release_hold(0);
    loser.join();
    ASSERT_EQ(held, 1);
    ASSERT_EQ(won, U3V_API_STS_SUCCESS);
    EXPECT_EQ(status, U3V_API_STS_ALREADY_OPENED);
    EXPECT_EQ(refused, 0u);
    U3V_DEVICE_INFO info{};
    ASSERT_EQ(U3vGetDeviceInfo(1, &info), U3V_API_STS_SUCCESS);
    EXPECT_EQ(info.InUse, 1) << "the refused open cleared the mark of the open that holds the camera";
    EXPECT_EQ(U3vDevClose(winner), U3V_API_STS_SUCCESS);
    ASSERT_EQ(U3vGetDeviceInfo(1, &info), U3V_API_STS_SUCCESS);
    EXPECT_EQ(info.InUse, 0);
}

TEST_F(Discovery, CameraWithoutAccessRightsIsNotListed) {
    REQUIRE_SIMULATOR();
    UseCameras("[camera]\nserial = A1\n[camera]\nserial = A2\n");
    ASSERT_EQ(sim_.set_access_denied(0, 1), 0);
    ASSERT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
    ASSERT_EQ(DeviceCount(), 1u);
    U3V_DEVICE_INFO info{};
    ASSERT_EQ(U3vGetDeviceInfo(1, &info), U3V_API_STS_SUCCESS);
    EXPECT_STREQ(info.SerialNumber, "A2");
}

TEST_F(Discovery, DeviceInfoDescriptorIsReadFromAnyInterfaceThatCarriesIt) {
    REQUIRE_SIMULATOR();
    UseCameras("[camera]\nmodel = OC-V\nserial = V7\ndevice_info = vendor_interface\n");
    ASSERT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
    ASSERT_EQ(DeviceCount(), 1u);
    U3V_DEVICE_INFO info{};
    ASSERT_EQ(U3vGetDeviceInfo(1, &info), U3V_API_STS_SUCCESS);
    EXPECT_STREQ(info.ModelName, "OC-V");
    EXPECT_STREQ(info.SerialNumber, "V7");
    EXPECT_NE(info.U3VVersion, 0u);
    // The control channel is still found on its own interface.
    U3V_HANDLE hDev = 0;
    ASSERT_EQ(U3vDevOpen(1, nullptr, &hDev), U3V_API_STS_SUCCESS);
    const uint32_t vendor = ReadWord(hDev, kAbrmManufacturerName);
    EXPECT_EQ(memcmp(&vendor, "Orvu", 4), 0);
}

TEST_F(Discovery, UnreadableVendorStringShowsTheDefaultMaker) {
    REQUIRE_SIMULATOR();
    UseCameras("[camera]\nvendor = Someone Else\n");
    ASSERT_EQ(sim_.set_vendor_string_broken(0, 1), 0);
    ASSERT_EQ(U3vSysInitialize(), U3V_API_STS_SUCCESS);
    U3V_DEVICE_INFO info{};
    ASSERT_EQ(U3vGetDeviceInfo(1, &info), U3V_API_STS_SUCCESS);
    EXPECT_STREQ(info.VendorName, ORVU_DEFAULT_MAKER);
}

}  // namespace

