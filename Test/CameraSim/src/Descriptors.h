// The USB descriptors of a simulated USB3 Vision camera: device descriptor, one
// configuration (IAD, control interface with the device-info descriptor, event and
// stream interfaces, SuperSpeed bulk endpoints) and the string descriptors.
#pragma once

#include <libusb-1.0/libusb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CameraModel.h"

namespace camsim {

constexpr uint8_t kControlInterface = 0;
constexpr uint8_t kEventInterface = 1;
constexpr uint8_t kStreamInterface = 2;
constexpr uint8_t kControlOutEndpoint = 0x01;
constexpr uint8_t kControlInEndpoint = 0x81;
constexpr uint8_t kEventEndpoint = 0x82;
constexpr uint8_t kStreamEndpoint = 0x83;
constexpr uint8_t kVendorStringIndex = 1;

class Descriptors {
public:
    Descriptors(const CameraConfig& config, uint16_t vendorId);

    const libusb_device_descriptor& device() const { return device_; }
    const std::vector<uint8_t>& rawDevice() const { return rawDevice_; }
    const std::vector<uint8_t>& rawConfig() const { return rawConfig_; }
    // The ASCII text of a string descriptor; false for an index the device lacks.
    bool string(uint8_t index, std::string* text) const;
    // The interface that owns an endpoint address, or -1.
    static int interfaceOf(uint8_t endpoint);

    // The parsed configuration, as libusb_get_config_descriptor hands it out.
    static libusb_config_descriptor* parse(const std::vector<uint8_t>& raw);
    static void release(libusb_config_descriptor* config);

private:
    libusb_device_descriptor device_{};
    std::vector<uint8_t> rawDevice_;
    std::vector<uint8_t> rawConfig_;
    std::vector<std::string> strings_;  // index 1.. (0 is the language table)
};

}  // namespace camsim
