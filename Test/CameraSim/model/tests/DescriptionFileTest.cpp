// The camera's own description file: schema-valid for every camera configuration,
// and every register it names exists in the model with the access it claims.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "CameraModel.h"
#include "EventQueue.h"
#include "ModelTestSupport.h"

namespace camsim {
namespace {

// mkstemp replaces the trailing XXXXXX of the template in place, so the returned string is the
// path it actually created. Failures are EXPECTs rather than ASSERTs, so the calling test carries
// on. Each caller deletes the file with std::remove.
std::string writeTemp(const std::string& text) {
    // This must be a writable array, not a string literal, because mkstemp overwrites its last six
    // characters.
    char path[] = "/tmp/camsim_model_xml_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    // The ssize_t cast gives both sides of the comparison write's signed return type. A short
    // write or an error (-1) then fails the check.
    EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
    return path;
}

// The label is streamed into failure messages, so a failing validation names the configuration
// that produced it.
struct NamedConfig {
    const char* what;
    CameraConfig config;
};

// The order matters: other tests take index 1 as the colour camera and index 2 as the camera
// without links.
std::vector<NamedConfig> configs() {
    CameraConfig colour;
    // CarriesTheCamerasFormatsAndName expects the space, hyphen and parentheses each turned into
    // an underscore, giving "OC_U3_5000C__colour_".
    colour.modelName = "OC-U3 5000C (colour)";   // not a GenICam name: must be made one
    colour.vendorName = "Orvu & Co";
    // Only these four formats are offered, so the generated file must have no Mono8 entry.
    colour.pixelFormats = {0x01080009, 0x0110000D, 0x02180014, 0x0210001F};
    colour.sensorWidth = 640;
    colour.sensorHeight = 480;
    CameraConfig unlinked;
    unlinked.descriptionLinks = false;
    return {{"default camera", CameraConfig{}}, {"colour camera", colour}, {"camera without links", unlinked}};
}

TEST(DescriptionFile, ValidatesAgainstTheSchema) {
    // CAMSIM_GENICAM_DIR and CAMSIM_XMLLINT are macros supplied to the build. When the schema or
    // the tool is missing, the test is skipped rather than failed.
    const std::string schema = std::string(CAMSIM_GENICAM_DIR) + "/schema/GenApiSchema_Version_1_1.xsd";
    struct stat st;
    if (stat(schema.c_str(), &st) != 0) GTEST_SKIP() << "schema not found at " << schema;
    // An empty CAMSIM_XMLLINT means no xmllint was found.
    if (std::string(CAMSIM_XMLLINT).empty()) GTEST_SKIP() << "xmllint not installed (libxml2-utils)";
    for (const auto& [what, config] : configs()) {
        CameraModel camera(config);
        const std::string path = writeTemp(camera.descriptionXml());
        // Both paths are single-quoted for the shell. 2>&1 sends xmllint's diagnostics into the
        // pipe, so they appear in the failure message.
        const std::string command =
            std::string(CAMSIM_XMLLINT) + " --noout --schema '" + schema + "' '" + path + "' 2>&1";
        // One xmllint run per configuration, each validating that configuration's generated file.
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        // pclose returns the shell's wait status, which is 0 only when xmllint exited
        // successfully, that is, when the file validated.
        const int status = pclose(pipe);
        EXPECT_EQ(status, 0) << what << ":\n" << output;
        // The temporary file is removed even after a failed EXPECT, since EXPECT does not leave
        // the loop.
        std::remove(path.c_str());
    }
}

TEST(DescriptionFile, CarriesTheCamerasFormatsAndName) {
    // Index 1 of configs() is the colour camera.
    const auto colour = configs()[1].config;
    CameraModel camera(colour);
    const std::string& xml = camera.descriptionXml();
    // "OC-U3 5000C (colour)" becomes this name: each character that cannot appear in the name is
    // replaced by an underscore.
    EXPECT_NE(xml.find("ModelName=\"OC_U3_5000C__colour_\""), std::string::npos);
    // The exact text includes the newline and the six-space indent, so this pins down both the
    // entry's value and its layout in the generated file.
    EXPECT_NE(xml.find("<EnumEntry Name=\"BayerRG10\" NameSpace=\"Standard\">\n      <Value>0x0110000D</Value>"),
              std::string::npos);
    // The search includes the quotes so that only an entry named exactly Mono8 counts, not names
    // that merely contain it.
    EXPECT_EQ(xml.find("\"Mono8\""), std::string::npos) << "a format the camera does not offer";
    // A single '@' anywhere in the output fails the test.
    EXPECT_EQ(xml.find('@'), std::string::npos) << "a placeholder was left";
    // Another configuration gives another version GUID, so cached node maps never mix.
    CameraModel other{CameraConfig{}};
    // 13 is the length of VersionGuid=", so start is the first character of the value. The value
    // runs up to the next quote.
    auto guid = [](const std::string& text) {
        const size_t start = text.find("VersionGuid=\"") + 13;
        return text.substr(start, text.find('"', start) - start);
    };
    // The colour and default configurations must produce different GUIDs.
    EXPECT_NE(guid(xml), guid(other.descriptionXml()));
}

// A configured descriptionFile is served verbatim instead of the generated XML, even when it is
// this minimal.
TEST(DescriptionFile, ServesTheConfiguredFileInstead) {
    const std::string path = writeTemp("<RegisterDescription/>");
    CameraConfig config;
    config.descriptionFile = path;
    CameraModel camera(config);
    EXPECT_EQ(camera.descriptionXml(), "<RegisterDescription/>");
    // The file is deleted only after the model has been built and queried.
    std::remove(path.c_str());
}

// Text of the first <tag>...</tag> inside body, empty when there is none.
std::string field(const std::string& body, const std::string& tag) {
    // Only the first occurrence is used, so body must already be cut down to one node.
    const size_t open = body.find("<" + tag + ">");
    if (open == std::string::npos) return "";
    // The +2 skips the '<' and '>' around the tag. For example, "Address" opens with "<Address>",
    // so the text starts 9 characters after open. If the closing tag is missing, find returns npos
    // and substr takes the rest of body.
    const size_t start = open + tag.size() + 2;
    return body.substr(start, body.find("</" + tag + ">", start) - start);
}

// Every register node on the Device port at the camera's own addresses reads, and
// the read-only ones refuse writes.
TEST(DescriptionFile, EveryCameraRegisterItNamesExists) {
    // The default configuration, with links, is the one whose registers are checked.
    CameraModel camera{CameraConfig{}};
    const std::string& xml = camera.descriptionXml();
    int checked = 0;
    // Only these two register node kinds are scanned; other node kinds are left alone.
    for (const std::string kind : {"IntReg", "StringReg"}) {
        // Including Name=" means only element openings match, never closing tags or references in
        // other text.
        const std::string open = "<" + kind + " Name=\"", close = "</" + kind + ">";
        // Searching again from at + 1 moves past the current match to the next node of the same
        // kind.
        for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
            // The name is the text between the quote after Name= and the next quote.
            const std::string name = xml.substr(at + open.size(), xml.find('"', at + open.size()) - at - open.size());
            // body runs from this node's opening to its closing tag, so field() cannot pick up an
            // element from a later node.
            const std::string body = xml.substr(at, xml.find(close, at) - at);
            // Base 0 lets stoull accept 0x-prefixed hex. A node with no Address gives an empty
            // string, and stoull throws, which fails the test.
            const uint64_t address = std::stoull(field(body, "Address"), nullptr, 0);
            // Nodes on ports other than Device, or below kCameraRegisterBase, are not the camera's
            // own registers and are skipped.
            if (field(body, "pPort") != "Device" || address < kCameraRegisterBase) continue;
            const uint32_t length = uint32_t(std::stoul(field(body, "Length"), nullptr, 0));
            // The buffer holds exactly Length bytes, so the read covers the whole register the
            // file claims.
            std::vector<uint8_t> buffer(length);
            // The node name is streamed so a failure identifies which register misbehaved.
            EXPECT_EQ(camera.readMem(address, buffer.data(), length), kGenCpSuccess) << name;
            if (field(body, "AccessMode") == "RO") {
                // The bytes just read are written back, so the write would change nothing if it
                // were accepted. RO must still refuse it with kGenCpWriteProtect.
                EXPECT_EQ(camera.writeMem(address, buffer.data(), length), kGenCpWriteProtect) << name;
            }
            // Only registers that were actually probed are counted.
            ++checked;
        }
    }
    // The count guards against the scan silently matching nothing, for example if the XML layout
    // changed.
    EXPECT_GT(checked, 100);
}

// Without its links the description names no register that changes with another, and the
// registers behind the feature blocks' own nodes cache.
TEST(DescriptionFile, LeavesItsLinksOutWhenConfigured) {
    // Index 2 is the configuration with descriptionLinks off.
    CameraModel linked{CameraConfig{}};
    CameraModel unlinked{configs()[2].config};
    // The linked file carries at least this invalidator; the unlinked one carries none at all.
    EXPECT_NE(linked.descriptionXml().find("<pInvalidator>UserSetLoadReg</pInvalidator>"), std::string::npos);
    EXPECT_EQ(unlinked.descriptionXml().find("pInvalidator"), std::string::npos);
    // For each of these registers, both cameras are checked, so the difference in Cachable comes
    // only from the link setting.
    for (const char* reg : {"PixelFormatReg", "ExposureModeReg", "TriggerSelectorReg"}) {
        for (const CameraModel* camera : {&linked, &unlinked}) {
            const std::string& xml = camera->descriptionXml();
            // The closing '>' is part of the search, so only this exact register name matches, not
            // longer names that share its prefix.
            const size_t at = xml.find("<IntReg Name=\"" + std::string(reg) + "\">");
            ASSERT_NE(at, std::string::npos) << reg;
            const std::string body = xml.substr(at, xml.find("</IntReg>", at) - at);
            // field returns "" when there is no Cachable element, so a missing element fails in
            // both cases.
            EXPECT_EQ(field(body, "Cachable"), camera == &linked ? "NoCache" : "WriteThrough") << reg;
        }
    }
}

// The names, kinds and entries that the SDK's feature functions and outside hosts look up.
TEST(DescriptionFile, HasTheFeaturesHostsLookUp) {
    // kind is the XML element name, name its Name attribute, and entries the EnumEntry names that
    // must appear inside that node. An empty list checks only that the node exists.
    const struct {
        const char* kind;
        const char* name;
        std::vector<const char*> entries;
    } features[] = {
        {"Integer", "Width", {}}, {"Integer", "Height", {}}, {"Integer", "OffsetX", {}}, {"Integer", "OffsetY", {}},
        {"Integer", "SensorWidth", {}}, {"Integer", "PayloadSize", {}}, {"Integer", "TLParamsLocked", {}},
        {"Integer", "BinningHorizontal", {}}, {"Integer", "DecimationVertical", {}},
        {"Enumeration", "PixelFormat", {"Mono8", "BayerRG12", "RGB8", "BGR10", "YUV411_8_UYYVYY", "YUV8_UYV"}},
        {"Enumeration", "PixelCoding", {"Mono", "BayerGR", "RGB8", "BGR8", "YUV422Packed"}},
        {"Enumeration", "PixelSize", {"Bpp8", "Bpp12", "Bpp24", "Bpp48"}},
        {"Enumeration", "TestImageSelector", {"Off", "DarkGrey", "ColorBar", "GreyVerticalRamp"}},
        {"Boolean", "ReverseX", {}},
        {"Enumeration", "AcquisitionMode", {"Continuous", "SingleFrame", "MultiFrame"}},
        {"Command", "AcquisitionStart", {}}, {"Command", "AcquisitionStop", {}}, {"Command", "ImageBufferRead", {}},
        {"Integer", "AcquisitionFrameCount", {}}, {"Integer", "AcquisitionBurstFrameCount", {}},
        {"Enumeration", "AcquisitionFrameRateControl", {"NoSpecify", "Manual"}},
        {"Float", "AcquisitionFrameRate", {}},
        {"Enumeration", "ImageBufferMode", {"Off", "On"}}, {"Integer", "ImageBufferFrameCount", {}},
        {"Enumeration", "TriggerMode", {"Off", "On"}},
        {"Enumeration", "TriggerSelector", {"FrameStart", "FrameBurstStart"}},
        {"Enumeration", "TriggerSource", {"Line0", "Software"}},
        {"Enumeration", "TriggerActivation", {"FallingEdge", "RisingEdge"}},
        {"Enumeration", "ExposureMode", {"Timed", "TriggerWidth"}},
        {"Command", "TriggerSoftware", {}}, {"Float", "TriggerDelay", {}},
        {"Float", "ExposureTime", {}}, {"Enumeration", "ExposureAuto", {"Off", "Continuous"}},
        {"Enumeration", "LineSelector", {"Line0", "Line1", "Line2"}},
        {"Enumeration", "LineSource", {"Off", "UserOutput", "FrameTransferActive", "ExposureActive"}},
        {"Boolean", "LineInverter", {}}, {"Integer", "LineStatusAll", {}}, {"Integer", "UserOutputValueAll", {}},
        {"Float", "TimerDuration", {}}, {"Float", "TimerDelay", {}},
        {"Enumeration", "TimerTriggerSource", {"Off", "Line0Active", "FrameTrigger", "ExposureStart", "ExposureEnd"}},
        {"Float", "Gain", {}}, {"Enumeration", "GainAuto", {"Off", "Continuous"}}, {"Float", "BlackLevel", {}},
        {"Float", "Gamma", {}}, {"Integer", "Sharpness", {}}, {"Float", "Hue", {}}, {"Float", "Saturation", {}},
        {"Enumeration", "BalanceRatioSelector", {"Red", "Blue"}}, {"Float", "BalanceRatio", {}},
        {"Enumeration", "BalanceWhiteAuto", {"Off", "Once"}},
        {"Enumeration", "ColorCorrectionMatrixSelectorI", {"R", "G", "B"}},
        {"Enumeration", "ColorCorrectionMatrixSelectorJ", {"R", "G", "B"}}, {"Float", "ColorCorrectionMatrix", {}},
        {"Boolean", "LUTEnable", {}}, {"Integer", "LUTIndex", {}}, {"Integer", "LUTValue", {}},
        {"Enumeration", "UserSetSelector", {"Default", "UserSet1", "UserSet15"}},
        {"Command", "UserSetLoad", {}}, {"Command", "UserSetSave", {}},
        {"Enumeration", "UserSetDefault", {"Default", "UserSet1"}}, {"Boolean", "UserSetDone", {}},
        {"Enumeration", "FrameSynchronization", {"Off", "Bus"}},
        {"Boolean", "DPCEnable", {}}, {"Integer", "DPCNumber", {}}, {"Integer", "DPCIndex", {}},
        {"Integer", "DPCEntryX", {}}, {"Integer", "DPCEntryY", {}},
        {"Boolean", "SequentialShutterEnable", {}}, {"Integer", "SequentialShutterTerminateAt", {}},
        {"Integer", "SequentialShutterIndex", {}}, {"Integer", "SequentialShutterEntry", {}},
        {"StringReg", "UserDefinedName", {}}, {"StringReg", "DeviceModelName", {}},
        {"Enumeration", "EventSelector", {"ExposureEnd", "FrameTrigger"}},
        {"Enumeration", "EventNotification", {"Off", "On"}},
        {"IntReg", "SIRequiredPayloadSize", {}}, {"IntReg", "MaximumEventTransferLength", {}},
    };
    // Only the default configuration is checked, so these names must exist there.
    CameraModel camera{CameraConfig{}};
    const std::string& xml = camera.descriptionXml();
    for (const auto& f : features) {
        // The quote after the name stops a prefix match: "Width" does not match a node named
        // WidthMax.
        const std::string open = std::string("<") + f.kind + " Name=\"" + f.name + "\"";
        const size_t at = xml.find(open);
        // ASSERT ends the test at the first missing feature, because body below would be
        // meaningless.
        ASSERT_NE(at, std::string::npos) << f.kind << " " << f.name;
        // The body ends at the first closing tag of the same kind, which bounds the EnumEntry
        // search to this node.
        const std::string body = xml.substr(at, xml.find(std::string("</") + f.kind + ">", at) - at);
        for (const char* entry : f.entries)
            EXPECT_NE(body.find(std::string("<EnumEntry Name=\"") + entry + "\""), std::string::npos)
                << f.name << " lacks " << entry;
    }
}

// Each event the model raises must have its own port in the file, carrying the model's event id.
TEST(DescriptionFile, EventPortsUseTheModelsEventIds) {
    CameraModel camera{CameraConfig{}};
    const std::string& xml = camera.descriptionXml();
    // The events come from cameraEvents(), so the file and the model's event ids are compared
    // entry by entry.
    for (const auto& event : cameraEvents()) {
        char expected[128];
        // For example, an event named X must have a port named "EventXPort".
        std::snprintf(expected, sizeof expected, "<Port Name=\"Event%sPort\">", event.name);
        const size_t port = xml.find(expected);
        ASSERT_NE(port, std::string::npos) << event.name;
        char id[32];
        // %04X writes the id as four upper-case hex digits; an id of 0x12 gives
        // <EventID>0012</EventID>.
        std::snprintf(id, sizeof id, "<EventID>%04X</EventID>", event.id);
        // The exact id must be the first EventID after the port, so it belongs to this port and
        // not to a later one. An absent id gives npos, which never equals a found position.
        EXPECT_EQ(xml.find(id, port), xml.find("<EventID>", port)) << event.name;
    }
}

}  // namespace
}  // namespace camsim
