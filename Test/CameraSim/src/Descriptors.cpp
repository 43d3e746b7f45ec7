/*
 * Builds a simulated camera's USB descriptors from its config: a device descriptor, kept both as a
 * libusb struct and as raw little-endian bytes, a raw configuration appended descriptor by
 * descriptor with its total length patched in last, and the string table. parse turns such raw
 * bytes back into the heap tree libusb hands out, putting each run of extra descriptors into the
 * extra bytes of the item before it. release frees that tree with free, matching parse's malloc
 * and calloc.
 */
#include "Descriptors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "WirePackets.h"

namespace camsim {
namespace {

// Consecutive indices in the same order as strings_ is filled in the constructor, so index i is
// strings_[i - 1].
enum StringIndex : uint8_t {
    kVendor = kVendorStringIndex,
    kModel,
    kSerial,
    kGuid,
    kFamily,
    kVersion,
    kInfo,
    kUserName,
};

// Little-endian, as USB stores multibyte fields: 0x0300 pushes 0x00, then 0x03.
void push16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

// A 9-byte interface descriptor for alternate setting 0 with no string. The protocol byte passed
// below (0, 1, 2) is what differs between the three interfaces.
void pushInterface(std::vector<uint8_t>& v, uint8_t number, uint8_t endpoints, uint8_t protocol) {
    v.insert(v.end(), {9, LIBUSB_DT_INTERFACE, number, 0, endpoints, 0xEF, 0x05, protocol, 0});
}

// A 7-byte bulk endpoint descriptor with packet size kBulkPacketSize and interval 0, always
// followed by a 6-byte SuperSpeed companion whose only nonzero field is maxBurst.
void pushBulkEndpoint(std::vector<uint8_t>& v, uint8_t address, uint8_t maxBurst) {
    v.insert(v.end(), {7, LIBUSB_DT_ENDPOINT, address, LIBUSB_TRANSFER_TYPE_BULK});
    push16(v, uint16_t(kBulkPacketSize));
    v.push_back(0);
    // SuperSpeed endpoint companion.
    v.insert(v.end(), {6, LIBUSB_DT_SS_ENDPOINT_COMPANION, maxBurst, 0, 0, 0});
}

// 32-bit FNV-1a. It makes the GUID depend only on the vendor id and the serial number, so equal
// configs give equal GUIDs.
uint32_t fnv1a(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace

Descriptors::Descriptors(const CameraConfig& config, uint16_t vendorId) {
    char guid[16];
    // Four hex digits of the vendor id and eight of the hash make 12 characters, which fit the
    // 16-byte buffer with the terminator. Vendor 0x1234 gives a GUID starting with 1234.
    std::snprintf(guid, sizeof guid, "%04X%08X", vendorId, fnv1a(config.serialNumber));
    strings_ = {config.vendorName,    config.modelName,     config.serialNumber,
                guid,                 config.familyName,    config.deviceVersion,
                config.manufacturerInfo, config.userDefinedName};

    device_.bLength = LIBUSB_DT_DEVICE_SIZE;
    device_.bDescriptorType = LIBUSB_DT_DEVICE;
    device_.bcdUSB = 0x0300;
    device_.bDeviceClass = 0xEF;  // miscellaneous, with interface association
    device_.bDeviceSubClass = 0x02;
    device_.bDeviceProtocol = 0x01;
    device_.bMaxPacketSize0 = 9;  // 512 bytes, SuperSpeed
    device_.idVendor = vendorId;
    device_.idProduct = 0x0001;
    device_.bcdDevice = 0x0100;
    device_.iManufacturer = kVendor;
    device_.iProduct = kModel;
    device_.iSerialNumber = kSerial;
    device_.bNumConfigurations = 1;

    // The same fields serialized by hand in descriptor order, LIBUSB_DT_DEVICE_SIZE bytes in all.
    rawDevice_ = {LIBUSB_DT_DEVICE_SIZE, LIBUSB_DT_DEVICE};
    push16(rawDevice_, device_.bcdUSB);
    rawDevice_.insert(rawDevice_.end(), {device_.bDeviceClass, device_.bDeviceSubClass,
                                         device_.bDeviceProtocol, device_.bMaxPacketSize0});
    push16(rawDevice_, device_.idVendor);
    push16(rawDevice_, device_.idProduct);
    push16(rawDevice_, device_.bcdDevice);
    rawDevice_.insert(rawDevice_.end(), {device_.iManufacturer, device_.iProduct,
                                         device_.iSerialNumber, device_.bNumConfigurations});

    std::vector<uint8_t>& c = rawConfig_;
    // The fourth interface exists only to carry the device-info descriptor, and bNumInterfaces has
    // to count it.
    const uint8_t interfaces = config.deviceInfoOnVendorInterface ? 4 : 3;
    c = {9, LIBUSB_DT_CONFIG, 0, 0, interfaces, 1, 0, 0x80, 112};  // total length patched below; 896 mA
    // An 8-byte interface association over interfaces 0 to 2. It comes before the first interface,
    // so parse puts it into the configuration's extra bytes.
    c.insert(c.end(), {8, 0x0B /* interface association */, 0, 3, 0xEF, 0x05, 0x00, 0});

    pushInterface(c, kControlInterface, 2, 0);
    // Zero-initialized, so unset fields are 0. Its raw bytes are copied into the configuration, so
    // the struct's layout is the wire layout.
    DeviceInfoDescriptor info{};
    info.bLength = sizeof info;
    info.bDescriptorType = 0x24;
    info.bDescriptorSubtype = 0x01;
    info.genCpVersion = 0x00010000;
    info.u3vVersion = 0x00010000;
    info.iDeviceGuid = kGuid;
    info.iVendorName = kVendor;
    info.iModelName = kModel;
    // An empty family or user name is announced as string index 0 (none). string() also refuses
    // the user-name index in that case.
    info.iFamilyName = config.familyName.empty() ? 0 : kFamily;
    info.iDeviceVersion = kVersion;
    info.iManufacturerInfo = kInfo;
    info.iSerialNumber = kSerial;
    info.iUserDefinedName = config.userDefinedName.empty() ? 0 : kUserName;
    info.bmSpeedSupport = 0x0F;  // low, full, high and SuperSpeed
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&info);
    // Placed between the control interface and its endpoints, where parse files it as that
    // interface's extra bytes.
    if (!config.deviceInfoOnVendorInterface) c.insert(c.end(), p, p + sizeof info);
    pushBulkEndpoint(c, kControlOutEndpoint, 0);
    pushBulkEndpoint(c, kControlInEndpoint, 0);

    pushInterface(c, kEventInterface, 1, 1);
    pushBulkEndpoint(c, kEventEndpoint, 0);

    pushInterface(c, kStreamInterface, 1, 2);
    // Only the stream endpoint gets a nonzero burst.
    pushBulkEndpoint(c, kStreamEndpoint, 15);

    if (config.deviceInfoOnVendorInterface) {
        // A vendor-specific interface without endpoints that carries the descriptor.
        c.insert(c.end(), {9, LIBUSB_DT_INTERFACE, kStreamInterface + 1, 0, 0, 0xFF, 0xFF, 0xFF, 0});
        // Right after the endpoint-less interface, so parse files it as that interface's extra
        // bytes.
        c.insert(c.end(), p, p + sizeof info);
    }

    // wTotalLength is known only after everything is appended. A 300-byte configuration stores 44
    // and 1.
    c[2] = uint8_t(c.size());
    c[3] = uint8_t(c.size() >> 8);
}

bool Descriptors::string(uint8_t index, std::string* text) const {
    // Index 0 is the language table. Anything past the eight strings is not a string of this
    // device.
    if (index == 0 || index > strings_.size()) return false;
    if (index == kUserName && strings_[index - 1].empty()) return false;
    *text = strings_[index - 1];
    return true;
}

// Maps endpoint addresses to the interface numbers used in the configuration. Both control
// endpoints belong to interface 0.
int Descriptors::interfaceOf(uint8_t endpoint) {
    switch (endpoint) {
    case kControlOutEndpoint:
    case kControlInEndpoint:
        return kControlInterface;
    case kEventEndpoint:
        return kEventInterface;
    case kStreamEndpoint:
        return kStreamInterface;
    default:
        return -1;
    }
}

namespace {

// Copies the bytes [from, to) into a malloc'ed extra block.
void setExtra(const unsigned char** extra, int* length, const uint8_t* from, const uint8_t* to) {
    // An empty range leaves the pointer and length as they were, which after calloc means null and
    // 0.
    if (to <= from) return;
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(size_t(to - from)));
    std::memcpy(bytes, from, size_t(to - from));
    *extra = bytes;
    *length = int(to - from);
}

// The next descriptor of one of these types at or after p, or end.
const uint8_t* nextOf(const uint8_t* p, const uint8_t* end, uint8_t a, uint8_t b) {
    // Steps by each descriptor's own length. A length below 2 cannot advance, so the walk ends
    // there as if at end.
    while (p + 2 <= end && p[0] >= 2) {
        if (p[1] == a || p[1] == b) return p;
        p += p[0];
    }
    return end;
}

}  // namespace

libusb_config_descriptor* Descriptors::parse(const std::vector<uint8_t>& raw) {
    const uint8_t* p = raw.data();
    const uint8_t* end = p + raw.size();
    // calloc leaves every field and pointer not set below at zero, which release relies on.
    auto* config = static_cast<libusb_config_descriptor*>(std::calloc(1, sizeof(libusb_config_descriptor)));
    config->bLength = p[0];
    config->bDescriptorType = p[1];
    config->wTotalLength = uint16_t(p[2] | (p[3] << 8));
    config->bNumInterfaces = p[4];
    config->bConfigurationValue = p[5];
    config->iConfiguration = p[6];
    config->bmAttributes = p[7];
    config->MaxPower = p[8];
    auto* interfaces = static_cast<libusb_interface*>(std::calloc(config->bNumInterfaces, sizeof(libusb_interface)));
    config->interface = interfaces;
    p += p[0];
    // The bytes between the configuration descriptor and the first interface (the interface
    // association) become the configuration's extra.
    const uint8_t* firstInterface = nextOf(p, end, LIBUSB_DT_INTERFACE, LIBUSB_DT_INTERFACE);
    setExtra(&config->extra, &config->extra_length, p, firstInterface);
    p = firstInterface;
    // One alternate setting per interface in this device.
    for (int i = 0; i < config->bNumInterfaces && p < end; ++i) {
        // If the bytes run out first, the remaining interfaces keep a null altsetting and
        // num_altsetting 0.
        auto* alt = static_cast<libusb_interface_descriptor*>(std::calloc(1, sizeof(libusb_interface_descriptor)));
        interfaces[i].altsetting = alt;
        interfaces[i].num_altsetting = 1;
        alt->bLength = p[0];
        alt->bDescriptorType = p[1];
        alt->bInterfaceNumber = p[2];
        alt->bAlternateSetting = p[3];
        alt->bNumEndpoints = p[4];
        alt->bInterfaceClass = p[5];
        alt->bInterfaceSubClass = p[6];
        alt->bInterfaceProtocol = p[7];
        alt->iInterface = p[8];
        p += p[0];
        // Stopping at the next interface as well keeps an endpoint-less interface from swallowing
        // the following one.
        const uint8_t* firstEndpoint = nextOf(p, end, LIBUSB_DT_ENDPOINT, LIBUSB_DT_INTERFACE);
        setExtra(&alt->extra, &alt->extra_length, p, firstEndpoint);
        p = firstEndpoint;
        // At least one element, so endpoint is never null, even for the endpoint-less vendor
        // interface.
        auto* eps = static_cast<libusb_endpoint_descriptor*>(
            std::calloc(alt->bNumEndpoints ? alt->bNumEndpoints : 1, sizeof(libusb_endpoint_descriptor)));
        alt->endpoint = eps;
        // Stops at a non-endpoint descriptor; endpoints never reached stay zeroed.
        for (int e = 0; e < alt->bNumEndpoints && p < end && p[1] == LIBUSB_DT_ENDPOINT; ++e) {
            eps[e].bLength = p[0];
            eps[e].bDescriptorType = p[1];
            eps[e].bEndpointAddress = p[2];
            eps[e].bmAttributes = p[3];
            eps[e].wMaxPacketSize = uint16_t(p[4] | (p[5] << 8));
            eps[e].bInterval = p[6];
            p += p[0];
            // The SuperSpeed companion is neither type, so it is skipped over and ends up in this
            // endpoint's extra.
            const uint8_t* next = nextOf(p, end, LIBUSB_DT_ENDPOINT, LIBUSB_DT_INTERFACE);
            setExtra(&eps[e].extra, &eps[e].extra_length, p, next);
            p = next;
        }
    }
    return config;
}

void Descriptors::release(libusb_config_descriptor* config) {
    if (!config) return;
    // Walks the counts parse left. Parts it never filled are zero, so their loops run zero times
    // or free null.
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& itf = config->interface[i];
        for (int a = 0; a < itf.num_altsetting; ++a) {
            const libusb_interface_descriptor& alt = itf.altsetting[a];
            for (int e = 0; e < alt.bNumEndpoints; ++e) std::free(const_cast<unsigned char*>(alt.endpoint[e].extra));
            std::free(const_cast<libusb_endpoint_descriptor*>(alt.endpoint));
            std::free(const_cast<unsigned char*>(alt.extra));
        }
        std::free(const_cast<libusb_interface_descriptor*>(itf.altsetting));
    }
    std::free(const_cast<libusb_interface*>(config->interface));
    std::free(const_cast<unsigned char*>(config->extra));
    std::free(config);
}

}  // namespace camsim
