// Node access on the simulated camera's own description: every value type, limits, the
// text size protocol, category and enumeration walks, and the refusals of each function.
#include <atomic>
#include <cstring>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "GenApi/GenApi.h"
#include "SimCamera.h"
#include "UcLog.h"

namespace {

// Fixture for the tests that share one camera: each test body runs only after the simulation is
// started and a camera is opened into hCam with the simulated camera's own description.
class SimNodes : public SimCamera {
protected:
    void SetUp() override
    {
        Start();
        // A fatal failure here stops the test before its body, so no body ever runs with hCam left
        // at 0.
        ASSERT_EQ(OpenCamera(&hCam), 0u);
    }
    uint64_t hCam = 0;
};

}  // namespace

TEST_F(SimNodes, IntegerValueAndLimits)
{
    uint64_t width = Node(hCam, "Width");
    int32_t type = -1, access = -1, representation = -1;
    EXPECT_EQ(UC_Nd_GetType(width, &type), 0u);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(UC_Nd_GetAccessMode(width, &access), 0u);
    EXPECT_EQ(access, 4);
    EXPECT_EQ(UC_Nd_GetRepresentation(width, &representation), 0u);
    int64_t min = 0, max = 0, inc = 0, value = 0;
    ASSERT_EQ(UC_Nd_GetIntMin(width, &min), 0u);
    ASSERT_EQ(UC_Nd_GetIntMax(width, &max), 0u);
    ASSERT_EQ(UC_Nd_GetIntInc(width, &inc), 0u);
    EXPECT_LT(min, max);
    EXPECT_GT(inc, 0);
    // Takes a value near the middle that stays on the increment grid: with min 16, max 2048 and
    // inc 16, (2032 / 2 / 16) * 16 is 1008, so wanted is 1024.
    int64_t wanted = min + ((max - min) / 2 / inc) * inc;
    ASSERT_EQ(UC_Nd_SetIntValue(width, wanted, true), 0u);
    ASSERT_EQ(UC_Nd_GetIntValue(width, &value, true, true), 0u);
    EXPECT_EQ(value, wanted);
    // Out of range: refused by the node map, reported as a GenICam error.
    EXPECT_EQ(UC_Nd_SetIntValue(width, max + inc, true), 258u);
    _UC_GENICAM_ERROR_INFO error = {};
    ASSERT_EQ(UC_Misc_GetLastGenICamError(&error), 0u);
    EXPECT_STRNE(error.pszDescription, "");
    // With both flags false, the read still returns the last accepted value, so the refused write
    // left the node unchanged.
    EXPECT_EQ(UC_Nd_GetIntValue(width, &value, false, false), 0u);
    EXPECT_EQ(value, wanted);
}

// An unlock of the node map by a thread that does not hold it is refused and changes
// nothing: a hold of another thread stays whole, and callbacks of the default kind still
// come with the write that caused them, on every thread.
TEST_F(SimNodes, UnlockingTheNodeMapOnAThreadThatDoesNotHoldItIsRefused)
{
    // The test reads back the library's log file, so it needs disk room for that file.
    SKIP_UNLESS_DISK_HAS_ROOM_FOR_LOG(sdk.Dir());
    const std::string logPath = sdk.Dir() + "/camlib.log";
    ASSERT_EQ(UC_LogCamInitializeFile(logPath.c_str(), false, UC_LOG_DEBUG), 0u);
    const uint64_t width = Node(hCam, "Width");
    int64_t min = 0, inc = 0;
    ASSERT_EQ(UC_Nd_GetIntMin(width, &min), 0u);
    ASSERT_EQ(UC_Nd_GetIntInc(width, &inc), 0u);
    int writes = 0;
    // The value alternates between min + inc and min as writes counts 1, 2, 3, so each write
    // differs from the one before it.
    auto writeWidth = [&] { EXPECT_EQ(UC_Nd_SetIntValue(width, min + inc * (++writes % 2), true), 0u); };
    // Relies on a node handle being the GenApi INode pointer itself, so a callback can be
    // registered on the node directly.
    auto* node = reinterpret_cast<GenApi::INode*>(static_cast<uintptr_t>(width));
    std::atomic<int> calls{0};
    const GenApi::CallbackHandleType callback =
        GenApi::Register(node, std::function<void(GenApi::INode*)>([&](GenApi::INode*) { ++calls; }));

    std::atomic<bool> held{false}, refused{false};
    std::thread holder([&] {
        // This thread takes the hold and writes under it, so the callback is deferred and calls
        // stays 0 until this thread unlocks.
        ASSERT_EQ(UC_Nd_LockNodeMap(hCam), 0u);
        writeWidth();
        held = true;
        EXPECT_TRUE(WaitFor([&] { return refused.load(); }));
        EXPECT_EQ(calls, 0) << "the other thread's unlock ended this hold";
        EXPECT_EQ(UC_Nd_UnlockNodeMap(hCam), 0u);
        // The holder's own unlock delivers the one deferred callback.
        EXPECT_EQ(calls, 1);
    });
    ASSERT_TRUE(WaitFor([&] { return held.load(); }));
    // The main thread never locked, so its unlock is refused while the other thread's hold stays
    // in place.
    EXPECT_EQ(UC_Nd_UnlockNodeMap(hCam), 0x804u);
    refused = true;
    holder.join();

    // With no hold anywhere, an unlock is still refused.
    EXPECT_EQ(UC_Nd_UnlockNodeMap(hCam), 0x804u);
    writeWidth();
    // Without a hold, the callback comes with the write itself, here and on a fresh thread below.
    EXPECT_EQ(calls, 2);
    std::thread([&] {
        writeWidth();
        EXPECT_EQ(calls, 3);
    }).join();
    // This thread's own hold still defers them to its last unlock, and ends there.
    ASSERT_EQ(UC_Nd_LockNodeMap(hCam), 0u);
    writeWidth();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(UC_Nd_UnlockNodeMap(hCam), 0u);
    EXPECT_EQ(calls, 4);
    // The single lock was ended by the unlock just before, so a second unlock is refused.
    EXPECT_EQ(UC_Nd_UnlockNodeMap(hCam), 0x804u);
    EXPECT_TRUE(node->DeregisterCallback(callback));
    ASSERT_EQ(UC_LogCamTerminate(), 0u);
    // The file is read only after logging is terminated, so the refusal's message has to be in it.
    const std::string log = ReadFile(logPath);
    EXPECT_NE(log.find("this thread does not hold the node map lock of camera"), std::string::npos) << log;
}

TEST_F(SimNodes, FloatBooleanCommandAndString)
{
    uint64_t exposure = Node(hCam, "ExposureTime");
    double min = 0, max = 0, value = 0;
    ASSERT_EQ(UC_Nd_GetFloatMin(exposure, &min), 0u);
    ASSERT_EQ(UC_Nd_GetFloatMax(exposure, &max), 0u);
    bool hasInc = true;
    EXPECT_EQ(UC_Nd_GetFloatHasInc(exposure, &hasInc), 0u);
    int32_t notation = -1;
    int64_t precision = -1;
    EXPECT_EQ(UC_Nd_GetFloatDisplayNotation(exposure, &notation), 0u);
    EXPECT_GE(notation, 0);
    EXPECT_LE(notation, 3);
    EXPECT_EQ(UC_Nd_GetFloatDisplayPrecision(exposure, &precision), 0u);
    // A quarter of the way into the range keeps the request clear of both limits.
    double wanted = min + (max - min) / 4;
    ASSERT_EQ(UC_Nd_SetFloatValue(exposure, wanted, true), 0u);
    ASSERT_EQ(UC_Nd_GetFloatValue(exposure, &value, false, true), 0u);
    // Allows the read-back to differ from the request by up to 1% of the range.
    EXPECT_NEAR(value, wanted, (max - min) / 100);

    uint64_t reverse = Node(hCam, "ReverseX");
    bool flag = false;
    ASSERT_EQ(UC_Nd_SetBoolValue(reverse, true, true), 0u);
    ASSERT_EQ(UC_Nd_GetBoolValue(reverse, &flag, false, true), 0u);
    EXPECT_TRUE(flag);

    uint64_t start = Node(hCam, "AcquisitionStart");
    int32_t type = -1;
    EXPECT_EQ(UC_Nd_GetType(start, &type), 0u);
    EXPECT_EQ(type, 4);
    bool done = false;
    EXPECT_EQ(UC_Nd_GetCmdIsDone(start, &done, false), 0u);

    uint64_t model = Node(hCam, "DeviceModelName");
    char text[64];
    // The size goes in as the buffer capacity and comes back as the text length plus its
    // terminator: 11 characters give 12.
    uint32_t size = sizeof(text);
    ASSERT_EQ(UC_Nd_GetStrValue(model, text, &size, false, false), 0u);
    EXPECT_STREQ(text, "OC-U3-2300M");
    EXPECT_EQ(size, strlen("OC-U3-2300M") + 1);
}

TEST_F(SimNodes, TextSizeProtocol)
{
    uint64_t width = Node(hCam, "Width");
    uint32_t size = 0;
    // A null buffer asks only for the size: "Width" is 5 characters, so 6 with the terminator.
    ASSERT_EQ(UC_Nd_GetName(width, nullptr, &size), 0u);
    EXPECT_EQ(size, 6u);
    char name[6];
    memset(name, 'x', sizeof(name));
    ASSERT_EQ(UC_Nd_GetName(width, name, &size), 0u);
    EXPECT_STREQ(name, "Width");
    size = 5;
    memset(name, 'x', sizeof(name));
    // A capacity one short of the needed 6 is refused with 14, leaves size as it was and writes
    // nothing into the buffer.
    EXPECT_EQ(UC_Nd_GetName(width, name, &size), 14u);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(name[0], 'x');
    // A null size pointer is refused with 13 even when a buffer is given.
    EXPECT_EQ(UC_Nd_GetName(width, name, nullptr), 13u);

    char unit[8];
    size = sizeof(unit);
    ASSERT_EQ(UC_Nd_GetUnit(width, unit, &size), 0u);
    EXPECT_STREQ(unit, "px");
    size = 0;
    // Tooltip and description follow the same size query with a null buffer; a size above 1 means
    // the tooltip is not empty.
    EXPECT_EQ(UC_Nd_GetToolTip(width, nullptr, &size), 0u);
    EXPECT_GT(size, 1u);
    EXPECT_EQ(UC_Nd_GetDescription(width, nullptr, &size), 0u);
}

TEST_F(SimNodes, EnumerationWalkAndValues)
{
    uint64_t mode = Node(hCam, "AcquisitionMode");
    int32_t count = 0;
    ASSERT_EQ(UC_Nd_GetNumOfEnumEntries(mode, &count), 0u);
    ASSERT_GT(count, 1);
    uint64_t entry = 0;
    // Entry indices run from 1 to count, so both 0 and count + 1 are refused with 13, while count
    // itself is accepted.
    EXPECT_EQ(UC_Nd_GetEnumEntryByIndex(mode, 0, &entry), 13u);
    EXPECT_EQ(UC_Nd_GetEnumEntryByIndex(mode, static_cast<uint32_t>(count) + 1, &entry), 13u);
    ASSERT_EQ(UC_Nd_GetEnumEntryByIndex(mode, static_cast<uint32_t>(count), &entry), 0u);
    int32_t type = -1;
    EXPECT_EQ(UC_Nd_GetType(entry, &type), 0u);
    EXPECT_EQ(type, 10);

    bool found = false;
    for (uint32_t i = 1; i <= static_cast<uint32_t>(count); ++i) {
        ASSERT_EQ(UC_Nd_GetEnumEntryByIndex(mode, i, &entry), 0u);
        char symbolic[64];
        uint32_t size = sizeof(symbolic);
        // Each entry's symbolic name is compared with "Continuous"; only that entry runs the round
        // trip below.
        ASSERT_EQ(UC_Nd_GetEnumEntryStrValue(entry, symbolic, &size), 0u);
        if (strcmp(symbolic, "Continuous") != 0)
            continue;
        found = true;
        int64_t entryValue = -1, value = -2;
        ASSERT_EQ(UC_Nd_GetEnumEntryIntValue(entry, &entryValue), 0u);
        // Setting by name must read back as the entry's integer, and setting by that integer must
        // read back as the name.
        ASSERT_EQ(UC_Nd_SetEnumStrValue(mode, "Continuous", true), 0u);
        ASSERT_EQ(UC_Nd_GetEnumIntValue(mode, &value, false, true), 0u);
        EXPECT_EQ(value, entryValue);
        ASSERT_EQ(UC_Nd_SetEnumIntValue(mode, entryValue, true), 0u);
        char current[64];
        size = sizeof(current);
        ASSERT_EQ(UC_Nd_GetEnumStrValue(mode, current, &size, false, true), 0u);
        EXPECT_STREQ(current, "Continuous");
    }
    EXPECT_TRUE(found);
    // An unknown symbolic name is refused with the same 258 as the out-of-range integer write.
    EXPECT_EQ(UC_Nd_SetEnumStrValue(mode, "NoSuchEntry", true), 258u);
}

TEST_F(SimNodes, CategoryWalk)
{
    uint64_t root = Node(hCam, "Root");
    int32_t count = 0;
    ASSERT_EQ(UC_Nd_GetNumOfFeatures(root, &count), 0u);
    ASSERT_GT(count, 0);
    uint64_t feature = 0;
    // Feature indices are 1-based like enumeration entries: count + 1 and 0 are refused, 1 gives
    // the first feature.
    EXPECT_EQ(UC_Nd_GetFeatureByIndex(root, count + 1, &feature), 13u);
    EXPECT_EQ(UC_Nd_GetFeatureByIndex(root, 0, &feature), 13u);
    ASSERT_EQ(UC_Nd_GetFeatureByIndex(root, 1, &feature), 0u);
    char name[64];
    uint32_t size = sizeof(name);
    ASSERT_EQ(UC_Nd_GetName(feature, name, &size), 0u);
    // The first feature of Root in the simulated camera's description is expected to be
    // DeviceControl.
    EXPECT_STREQ(name, "DeviceControl");
}

namespace {

// A description whose category "Root" lists `width` integers named prefix + number in a
// scrambled order, with the category "Sub" among them; the names have one length, so that a
// second map of another prefix takes the same allocations as the first.
std::vector<std::string> WideRootOrder(char prefix, int width)
{
    std::vector<std::string> order;
    for (int i = 0; i < width; ++i) {
        char name[16];
        // Because 37 and 300 share no factor, (i * 37) % 300 visits every number from 0 to 299
        // once: i = 1 gives 37, i = 9 gives 33, so names such as "A0037" come out of order, each
        // one letter and four digits long.
        snprintf(name, sizeof(name), "%c%04d", prefix, (i * 37) % width);
        order.push_back(name);
        // "Sub" is placed right after the entry with i equal to width / 2, in the middle of the
        // list.
        if (i == width / 2)
            order.push_back("Sub");
    }
    return order;
}

std::string WideDescription(char prefix, int width)
{
    std::string xml = DescriptionHead("Wide") + R"(  <Category Name="Root">)";
    for (const std::string& name : WideRootOrder(prefix, width))
        xml += "<pFeature>" + name + "</pFeature>";
    // Sub's one feature is the first name of the order, which for i = 0 is prefix followed by
    // 0000.
    xml += "</Category>\n  <Category Name=\"Sub\"><pFeature>" + WideRootOrder(prefix, width)[0] +
           "</pFeature></Category>\n";
    for (int i = 0; i < width; ++i) {
        char node[64];
        // The integers are declared in numeric order, unlike the scrambled order in which Root
        // lists them.
        snprintf(node, sizeof(node), "  <Integer Name=\"%c%04d\"><Value>%d</Value></Integer>\n", prefix, i, i);
        xml += node;
    }
    return xml + "  <Port Name=\"Device\"/>\n</RegisterDescription>\n";
}

// Names of the category's features by index, with the walk of "Sub" nested in it when met.
std::vector<std::string> WalkNames(uint64_t category)
{
    std::vector<std::string> names;
    int32_t count = 0;
    // On any failed call the names gathered so far are returned, so the comparison with the
    // expected order fails rather than the walk going on.
    if (UC_Nd_GetNumOfFeatures(category, &count) != 0)
        return names;
    for (int32_t i = 1; i <= count; ++i) {
        uint64_t feature = 0;
        char name[64];
        uint32_t size = sizeof(name);
        if (UC_Nd_GetFeatureByIndex(category, i, &feature) != 0 || UC_Nd_GetName(feature, name, &size) != 0)
            return names;
        names.push_back(name);
        // Walks Sub in the middle of Root's walk; anything other than its single feature ends the
        // outer walk early.
        if (names.back() == "Sub" && WalkNames(feature).size() != 1)
            return names;
    }
    return names;
}

}  // namespace

// A walk answers the description's features in its order, also when a nested walk
// interleaves; after the camera is opened again with another description, the same
// category's walk answers the new map's features.
TEST_F(SimCamera, CategoryWalkFollowsTheNodeMap)
{
    // Here the fixture opens nothing, so each camera is opened with a generated description and
    // closed at the end of its loop pass.
    Start();
    constexpr int kWidth = 300;
    for (char prefix : {'A', 'B'}) {
        SCOPED_TRACE(prefix);
        uint64_t hCam = 0;
        ASSERT_EQ(OpenCamera(&hCam, WideDescription(prefix, kWidth).c_str()), 0u);
        const uint64_t root = Node(hCam, "Root");
        EXPECT_EQ(WalkNames(root), WideRootOrder(prefix, kWidth));
        // A second walk of the same category must give the same answer as the first.
        EXPECT_EQ(WalkNames(root), WideRootOrder(prefix, kWidth));
        uint64_t feature = 0;
        // Root holds 300 integers plus Sub, 301 features in all, so index 302 is one past the end.
        EXPECT_EQ(UC_Nd_GetFeatureByIndex(root, kWidth + 2, &feature), 13u);
        // Closing before the next prefix means the 'B' pass opens a new node map and looks up Root
        // in it.
        ASSERT_EQ(UC_Cam_Close(hCam), 0u);
    }
}

TEST_F(SimNodes, RefusalsOfTheNodeFunctions)
{
    uint64_t hNode = 0;
    // An unknown name gives 17, a null name gives 13, and a camera handle the test never got from
    // opening gives 7.
    EXPECT_EQ(UC_Nd_GetNode(hCam, "NoSuchNode", &hNode), 17u);
    EXPECT_EQ(UC_Nd_GetNode(hCam, nullptr, &hNode), 13u);
    EXPECT_EQ(UC_Nd_GetNode(hCam + 8, "Width", &hNode), 7u);
    uint64_t exposure = Node(hCam, "ExposureTime");
    uint64_t reverse = Node(hCam, "ReverseX");
    int64_t value = 0;
    int32_t representation = 0;
    // An integer read on a float node, a representation query on a boolean node and a read on
    // handle 0 are each refused with 8.
    EXPECT_EQ(UC_Nd_GetIntValue(exposure, &value, false, false), 8u);
    EXPECT_EQ(UC_Nd_GetRepresentation(reverse, &representation), 8u);
    EXPECT_EQ(UC_Nd_GetIntValue(0, &value, false, false), 8u);
    // Null output or input pointers give 13, the same code as other missing arguments.
    EXPECT_EQ(UC_Nd_GetIntValue(exposure, nullptr, false, false), 13u);
    EXPECT_EQ(UC_Nd_SetStrValue(exposure, nullptr, true), 13u);
    EXPECT_EQ(UC_Misc_GetLastGenICamError(nullptr), 13u);
}

namespace {

// A description given by the caller, with the integer representations that the simulated
// camera's own file does not use.
const char kRepresentations[] = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="Representations" VendorName="Orvu" ToolTip="test" StandardNameSpace="None"
  SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0" MajorVersion="1" MinorVersion="0"
  SubMinorVersion="0" ProductGuid="11111111-2222-3333-4444-555555555555"
  VersionGuid="11111111-2222-3333-4444-666666666666" xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root"><pFeature>Address</pFeature><pFeature>Mac</pFeature></Category>
  <Integer Name="Address"><Value>3232235777</Value><Representation>IPV4Address</Representation></Integer>
  <Integer Name="Mac"><Value>1</Value><Representation>MACAddress</Representation></Integer>
  <Port Name="Device"/>
</RegisterDescription>
)";

}  // namespace

TEST_F(SimCamera, AddressRepresentations)
{
    Start();
    uint64_t hCam = 0;
    // This test passes its own description, so Address and Mac exist only in this map.
    ASSERT_EQ(OpenCamera(&hCam, kRepresentations), 0u);
    int32_t representation = -1;
    EXPECT_EQ(UC_Nd_GetRepresentation(Node(hCam, "Address"), &representation), 0u);
    // The test expects 5 for the IPV4Address representation and 6 for MACAddress.
    EXPECT_EQ(representation, 5);
    EXPECT_EQ(UC_Nd_GetRepresentation(Node(hCam, "Mac"), &representation), 0u);
    EXPECT_EQ(representation, 6);
}
