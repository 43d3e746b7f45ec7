// What a host sees of the simulated camera before talking GenCP: USB descriptors,
// strings, bus position and device identity.
#include <cstring>

#include "SimHarness.h"

namespace simtest {
namespace {

using CameraSimDescriptors = SimTest;

// The class, subclass and protocol triple 0xEF/0x02/0x01 is the USB code for a device that groups
// its interfaces with an interface association; the speed is checked apart from bcdUSB because the
// two are reported separately.
TEST_F(CameraSimDescriptors, DeviceDescriptorAnnouncesUsb3VisionDevice) {
    auto devs = listDevices(ctx_);
    ASSERT_EQ(devs.size(), 1u);
    libusb_device_descriptor d;
    ASSERT_EQ(libusb_get_device_descriptor(devs[0], &d), 0);
    EXPECT_EQ(d.bDeviceClass, 0xEF);
    EXPECT_EQ(d.bDeviceSubClass, 0x02);
    EXPECT_EQ(d.bDeviceProtocol, 0x01);
    EXPECT_EQ(d.idVendor, ORVU_U3V_VENDOR_ID);
    EXPECT_EQ(d.bcdUSB, 0x0300);
    EXPECT_EQ(d.bNumConfigurations, 1);
    EXPECT_EQ(libusb_get_device_speed(devs[0]), LIBUSB_SPEED_SUPER);
    unrefAll(devs);
}

TEST_F(CameraSimDescriptors, ConfigurationHasControlEventAndStreamInterfaces) {
    auto devs = listDevices(ctx_);
    ASSERT_EQ(devs.size(), 1u);
    libusb_config_descriptor* config = nullptr;
    ASSERT_EQ(libusb_get_config_descriptor(devs[0], 0, &config), 0);
    // The three interfaces are checked in order against the table below: control with protocol 0
    // and an OUT/IN endpoint pair, then event and then stream, each with one IN endpoint (bit 7 of
    // an endpoint address set means IN).
    ASSERT_EQ(config->bNumInterfaces, 3);
    // The interface association comes before the first interface.
    ASSERT_GE(config->extra_length, 8);
    EXPECT_EQ(config->extra[1], 0x0B);
    EXPECT_EQ(config->extra[4], 0xEF);
    EXPECT_EQ(config->extra[5], 0x05);

    struct Expected {
        uint8_t protocol;
        std::vector<uint8_t> endpoints;
    } expected[] = {{0, {0x01, 0x81}}, {1, {0x82}}, {2, {0x83}}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(config->interface[i].num_altsetting, 1);
        const libusb_interface_descriptor& alt = config->interface[i].altsetting[0];
        EXPECT_EQ(alt.bInterfaceNumber, i);
        EXPECT_EQ(alt.bInterfaceClass, 0xEF);
        EXPECT_EQ(alt.bInterfaceSubClass, 0x05);
        EXPECT_EQ(alt.bInterfaceProtocol, expected[i].protocol);
        ASSERT_EQ(alt.bNumEndpoints, expected[i].endpoints.size());
        for (size_t e = 0; e < expected[i].endpoints.size(); ++e) {
            EXPECT_EQ(alt.endpoint[e].bEndpointAddress, expected[i].endpoints[e]);
            EXPECT_EQ(alt.endpoint[e].bmAttributes & 3, LIBUSB_TRANSFER_TYPE_BULK);
            // 1024 bytes is the SuperSpeed bulk packet size; the control tests depend on it when a
            // 1024-byte acknowledge fills exactly one packet.
            EXPECT_EQ(alt.endpoint[e].wMaxPacketSize, 1024);
            libusb_ss_endpoint_companion_descriptor* comp = nullptr;
            // Each endpoint must also carry a SuperSpeed companion descriptor, or libusb reports
            // an error here.
            EXPECT_EQ(libusb_get_ss_endpoint_companion_descriptor(ctx_, &alt.endpoint[e], &comp), 0);
            libusb_free_ss_endpoint_companion_descriptor(comp);
        }
        // Only the control interface has trailing bytes: the 20-byte device info descriptor that
        // the next test reads.
        EXPECT_EQ(alt.extra_length, i == 0 ? 20 : 0);
    }
    libusb_free_config_descriptor(config);
    unrefAll(devs);
}

TEST_F(CameraSimDescriptors, DeviceInfoDescriptorNamesTheCameraStrings) {
    auto devs = listDevices(ctx_);
    ASSERT_EQ(devs.size(), 1u);
    libusb_config_descriptor* config = nullptr;
    ASSERT_EQ(libusb_get_config_descriptor(devs[0], 0, &config), 0);
    // The info descriptor's layout: length, type and subtype, then two 4-byte versions at offsets
    // 3 and 7, then one string index per byte from offset 11 to 18.
    const unsigned char* info = config->interface[0].altsetting[0].extra;
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info[0], 20);
    EXPECT_EQ(info[1], 0x24);
    EXPECT_EQ(info[2], 0x01);
    uint32_t gencp, u3v;
    std::memcpy(&gencp, info + 3, 4);
    std::memcpy(&u3v, info + 7, 4);
    EXPECT_EQ(gencp, 0x00010000u);
    EXPECT_EQ(u3v, 0x00010000u);

    libusb_device_handle* h = nullptr;
    ASSERT_EQ(libusb_open(devs[0], &h), 0);
    // A failed read turns into "<error name>", so a mismatch shows the libusb error instead of an
    // empty string.
    auto text = [&](uint8_t index) {
        unsigned char buf[64] = {};
        int n = libusb_get_string_descriptor_ascii(h, index, buf, sizeof buf);
        return n < 0 ? std::string("<") + libusb_error_name(n) + ">" : std::string(reinterpret_cast<char*>(buf), size_t(n));
    };
    EXPECT_EQ(text(info[11]).size(), 12u);  // GUID
    EXPECT_EQ(text(info[12]), "Orvu");
    EXPECT_EQ(text(info[13]), "OC-U3-2300M");
    EXPECT_EQ(text(info[14]), "OC-U3");
    EXPECT_EQ(text(info[15]), "1.0.0");
    EXPECT_EQ(text(info[17]), "SIM00001");
    // Index 0 means the camera offers no string at all.
    EXPECT_EQ(info[18], 0) << "no user-defined name configured";

    // A short buffer gets a truncated, terminated string.
    unsigned char small[5];
    // With 5 bytes of room, libusb writes 4 characters plus the terminator and returns 4.
    EXPECT_EQ(libusb_get_string_descriptor_ascii(h, info[13], small, sizeof small), 4);
    EXPECT_STREQ(reinterpret_cast<char*>(small), "OC-U");

    // The vendor string can be made unreadable (the host then falls back to its default).
    sim_->setVendorStringBroken(0, 1);
    unsigned char buf[64];
    EXPECT_LT(libusb_get_string_descriptor_ascii(h, info[12], buf, sizeof buf), 0);
    EXPECT_EQ(text(info[13]), "OC-U3-2300M");
    libusb_close(h);
    libusb_free_config_descriptor(config);
    unrefAll(devs);
}

TEST_F(CameraSimDescriptors, DeviceStaysTheSameWhilePluggedAndIsNewAfterReplug) {
    auto first = listDevices(ctx_);
    auto second = listDevices(ctx_);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // While the camera stays plugged in, two enumerations return the same libusb_device pointer.
    EXPECT_EQ(first[0], second[0]);
    const uint8_t address = libusb_get_device_address(first[0]);
    EXPECT_EQ(libusb_get_bus_number(first[0]), 2);

    ASSERT_EQ(sim_->unplug(0), CAMSIM_OK);
    EXPECT_TRUE(listDevices(ctx_).empty());
    ASSERT_EQ(sim_->plug(0), CAMSIM_OK);
    auto third = listDevices(ctx_);
    ASSERT_EQ(third.size(), 1u);
    // A replug creates a new device object on a new address, as a real reconnect would.
    EXPECT_NE(third[0], first[0]);
    EXPECT_NE(libusb_get_device_address(third[0]), address);
    // The old device object stays valid for its holders, but is gone.
    libusb_device_handle* h = nullptr;
    // first still holds its reference, so the object is not freed until unrefAll, yet opening it
    // fails with NO_DEVICE.
    EXPECT_EQ(libusb_open(first[0], &h), LIBUSB_ERROR_NO_DEVICE);
    unrefAll(first);
    unrefAll(second);
    unrefAll(third);
}

}  // namespace
}  // namespace simtest
