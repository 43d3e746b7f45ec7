// Node functions on the simulated camera: every status path, trace lines, the text and index
// rules, the last GenICam error after a refused write, and node handles that are stale or
// made up, which must answer the invalid-node status without being followed.
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CamApiTest.h"
#include "CamLibLoader.h"

using namespace Orvu;

namespace {

// A description given to Cam_Open: names at the 64-byte limit of Nd_GetName, the address
// representations, and an enumeration whose first entry is never available.
const std::string kName63(63, 'N');
// 64 characters plus the terminator need 65 bytes, one more than Nd_GetName's buffer; kName63 with
// its terminator fills it exactly.
const std::string kName64(64, 'L');
// Root lists exactly three features, in the order Address, Mac, Mode. Mode's Hidden entry is gated
// by Never, whose value is 0. Mode's own value 1 selects First.
const std::string kDescription = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="NodeTest" VendorName="Orvu" ToolTip="test" StandardNameSpace="None"
  SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0" MajorVersion="1" MinorVersion="0"
  SubMinorVersion="0" ProductGuid="11111111-2222-3333-4444-555555555555"
  VersionGuid="11111111-2222-3333-4444-666666666666" xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root"><pFeature>Address</pFeature><pFeature>Mac</pFeature><pFeature>Mode</pFeature></Category>
  <Integer Name="Address"><Description>An IPv4 address.</Description><Value>3232235777</Value>
    <Representation>IPV4Address</Representation></Integer>
  <Integer Name="Mac"><Value>1</Value><Representation>MACAddress</Representation></Integer>
  <Integer Name=")" + kName63 + R"("><Value>63</Value></Integer>
  <Integer Name=")" + kName64 + R"("><Value>64</Value></Integer>
  <Integer Name="Never"><Value>0</Value></Integer>
  <Enumeration Name="Mode">
    <EnumEntry Name="Hidden"><pIsAvailable>Never</pIsAvailable><Value>7</Value></EnumEntry>
    <EnumEntry Name="First"><Value>1</Value></EnumEntry>
    <EnumEntry Name="Second"><Value>2</Value></EnumEntry>
    <Value>1</Value>
  </Enumeration>
  <Port Name="Device"/>
</RegisterDescription>
)";

// The helpers use EXPECT rather than ASSERT, so a failed lookup is reported while the test goes on
// with whatever the call left behind.
class NodeTest : public CamApiTest {
protected:
    // Returns the handle as the call left it, starting from 0.
    CAM_NODE_HANDLE Node(CAM_HANDLE hCam, const char* name)
    {
        CAM_NODE_HANDLE hNode = 0;
        EXPECT_EQ(Nd_GetNode(hCam, name, &hNode), 0u) << name;
        return hNode;
    }
    std::string Name(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode)
    {
        // Zero-filled, so a failed call yields an empty string rather than garbage.
        char name[64] = {};
        EXPECT_EQ(Nd_GetName(hCam, hNode, name), 0u);
        return name;
    }
    // Opens camera 0 with GenICam use on and kDescription in place of the camera's own
    // description.
    CAM_HANDLE OpenWithDescription()
    {
        CAM_HANDLE hCam = 0;
        EXPECT_EQ(Cam_Open(0, &hCam, 0, true, kDescription.c_str(), 0), 0u);
        return hCam;
    }
};

// One labelled call with the status it must return; the label names the case in mismatch messages.
struct Case {
    const char* what;
    std::function<CAM_API_STATUS()> call;
    CAM_API_STATUS expected;
};

// Runs every case in order and does not stop at a mismatch.
void ExpectAll(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;
}

// Every node function once, with the handles given and harmless other arguments.
std::vector<Case> EveryFunction(CAM_HANDLE hCam, CAM_NODE_HANDLE hNode, CAM_API_STATUS expected)
{
    // The lambdas capture by value and run after this function returns, so their outputs must
    // point at storage that outlives the call; all returned lists share it.
    static bool flag;
    static int64_t integer;
    static double real;
    static uint32_t count;
    static char text[64];
    static uint32_t size;
    static CAM_NODE_HANDLE found;
    // Reset on each call, but the cases of one list share it, so a text getter that rewrites size
    // changes what later cases in that list pass.
    size = sizeof(text);
    // GetNode must stay first: two tests replace front().expected because it takes no node handle.
    return {
        {"GetNode", [=] { return Nd_GetNode(hCam, "Width", &found); }, expected},
        {"GetType", [=] { return Nd_GetType(hCam, hNode, &count); }, expected},
        {"GetNumOfFeatures", [=] { return Nd_GetNumOfFeatures(hCam, hNode, &count); }, expected},
        {"GetFeatureByIndex", [=] { return Nd_GetFeatureByIndex(hCam, hNode, 0, &found); }, expected},
        {"GetName", [=] { return Nd_GetName(hCam, hNode, text); }, expected},
        {"GetAccessMode", [=] { return Nd_GetAccessMode(hCam, hNode, &count); }, expected},
        {"GetVisibility", [=] { return Nd_GetVisibility(hCam, hNode, &count); }, expected},
        {"GetCachingMode", [=] { return Nd_GetCachingMode(hCam, hNode, &count); }, expected},
        {"GetDescription", [=] { return Nd_GetDescription(hCam, hNode, text, &size); }, expected},
        {"GetToolTip", [=] { return Nd_GetToolTip(hCam, hNode, text, &size); }, expected},
        {"GetRepresentation", [=] { return Nd_GetRepresentation(hCam, hNode, &count); }, expected},
        {"GetUnit", [=] { return Nd_GetUnit(hCam, hNode, text, &size); }, expected},
        {"SetBoolValue", [=] { return Nd_SetBoolValue(hCam, hNode, true, true); }, expected},
        {"GetBoolValue", [=] { return Nd_GetBoolValue(hCam, hNode, &flag, false, false); }, expected},
        {"CmdExecute", [=] { return Nd_CmdExecute(hCam, hNode, true); }, expected},
        {"GetCmdIsDone", [=] { return Nd_GetCmdIsDone(hCam, hNode, &flag, false); }, expected},
        {"GetNumOfEnumEntries", [=] { return Nd_GetNumOfEnumEntries(hCam, hNode, &count); }, expected},
        {"SetEnumIntValue", [=] { return Nd_SetEnumIntValue(hCam, hNode, 1, true); }, expected},
        {"GetEnumIntValue", [=] { return Nd_GetEnumIntValue(hCam, hNode, &integer, false, false); }, expected},
        {"SetEnumStrValue", [=] { return Nd_SetEnumStrValue(hCam, hNode, "First", true); }, expected},
        {"SetEnumStrValue2", [=] { return Nd_SetEnumStrValue2(hCam, hNode, "First", true); }, expected},
        {"GetEnumStrValue", [=] { return Nd_GetEnumStrValue(hCam, hNode, text, &size, false, false); }, expected},
        {"GetEnumEntryByIndex", [=] { return Nd_GetEnumEntryByIndex(hCam, hNode, 0, &found); }, expected},
        {"GetEnumEntryIntValue", [=] { return Nd_GetEnumEntryIntValue(hCam, hNode, &integer); }, expected},
        {"GetEnumEntryStrValue", [=] { return Nd_GetEnumEntryStrValue(hCam, hNode, text, &size); }, expected},
        {"GetFloatMin", [=] { return Nd_GetFloatMin(hCam, hNode, &real); }, expected},
        {"GetFloatMax", [=] { return Nd_GetFloatMax(hCam, hNode, &real); }, expected},
        {"GetFloatHasInc", [=] { return Nd_GetFloatHasInc(hCam, hNode, &flag); }, expected},
        {"GetFloatInc", [=] { return Nd_GetFloatInc(hCam, hNode, &real); }, expected},
        {"GetFloatDisplayNotation", [=] { return Nd_GetFloatDisplayNotation(hCam, hNode, &count); }, expected},
        {"GetFloatDisplayPrecision", [=] { return Nd_GetFloatDisplayPrecision(hCam, hNode, &integer); }, expected},
        {"SetFloatValue", [=] { return Nd_SetFloatValue(hCam, hNode, 1.0, true); }, expected},
        {"GetFloatValue", [=] { return Nd_GetFloatValue(hCam, hNode, &real, false, false); }, expected},
        {"GetIntMin", [=] { return Nd_GetIntMin(hCam, hNode, &integer); }, expected},
        {"GetIntMax", [=] { return Nd_GetIntMax(hCam, hNode, &integer); }, expected},
        {"GetIntInc", [=] { return Nd_GetIntInc(hCam, hNode, &integer); }, expected},
        {"SetIntValue", [=] { return Nd_SetIntValue(hCam, hNode, 1, true); }, expected},
        {"GetIntValue", [=] { return Nd_GetIntValue(hCam, hNode, &integer, false, false); }, expected},
        {"SetStrValue", [=] { return Nd_SetStrValue(hCam, hNode, "x", true); }, expected},
        {"GetStrValue", [=] { return Nd_GetStrValue(hCam, hNode, text, &size, false, false); }, expected},
    };
}

}  // namespace

TEST_F(NodeTest, EveryFunctionRefusesBeforeInitialisationAndWithoutAnOpenCamera)
{
    // Nothing is initialised yet, so even zero handles must get NOT_INITIALIZED rather than a
    // handle status.
    UseSimulator();
    ExpectAll(EveryFunction(0, 0, CAM_API_STS_NOT_INITIALIZED));
    ASSERT_EQ(Sys_Initialize(0xFFFF), 0u);
    uint32_t count = 0;
    // The camera count is queried before Open here, and again after a reset or re-initialisation
    // below.
    ASSERT_EQ(Sys_GetNumOfCameras(&count), 0u);
    CAM_HANDLE hCam = Open();
    CAM_NODE_HANDLE width = Node(hCam, "Width");
    // A zero camera handle, and one 8 past a real handle, are rejected as cameras although width
    // is a valid node, so the camera is checked before the node.
    ExpectAll(EveryFunction(0, width, CAM_API_STS_INVALID_CAMERA_HANDLE));
    ExpectAll(EveryFunction(hCam + 8, width, CAM_API_STS_INVALID_CAMERA_HANDLE));
    ASSERT_EQ(Sys_Terminate(), 0u);
    // After termination even the real handles get NOT_INITIALIZED, so that check comes first.
    ExpectAll(EveryFunction(hCam, width, CAM_API_STS_NOT_INITIALIZED));
    // The system was already terminated above; the fixture's flag is cleared to match.
    terminateAtEnd = false;
}

// Made-up handles and handles of a closed camera go down as 0: the camera library never
// follows them, every function answers 8 (Nd_GetNode, which takes no node, finds Width).
TEST_F(NodeTest, StaleAndMadeUpNodeHandlesAnswerInvalidNode)
{
    // The config and the second argument give two cameras, at indices 0 and 1.
    Start("[camera]\ncount = 2\n", 2);
    CAM_HANDLE first = Open(0);
    CAM_HANDLE second = Open(1);
    CAM_NODE_HANDLE width = Node(first, "Width");
    int local = 0;
    // Small, arbitrary, next to a real handle, a stack address, and all bits set: none may be
    // dereferenced, and every one must get the invalid-node status.
    for (CAM_NODE_HANDLE made : {CAM_NODE_HANDLE(1), CAM_NODE_HANDLE(0xDEADBEEF), width + 8, width - 8,
                                 CAM_NODE_HANDLE(reinterpret_cast<uintptr_t>(&local)), ~CAM_NODE_HANDLE(0)}) {
        std::vector<Case> cases = EveryFunction(first, made, CAM_API_STS_INVALID_NODE_HANDLE);
        // front() is GetNode, which finds Width whatever the node argument.
        cases.front().expected = CAM_API_STS_SUCCESS;
        ExpectAll(cases);
    }

    // A closed camera's nodes, also the ones reached from another camera's handle and
    // through category and enumeration walks, die with it.
    CAM_NODE_HANDLE root = Node(first, "Root");
    CAM_NODE_HANDLE mode = Node(first, "AcquisitionMode");
    CAM_NODE_HANDLE feature = 0, entry = 0;
    // The first camera's nodes reached through the second camera's handle, and through category
    // and enumeration walks.
    ASSERT_EQ(Nd_GetFeatureByIndex(second, root, 0, &feature), 0u);
    ASSERT_EQ(Nd_GetEnumEntryByIndex(second, mode, 0, &entry), 0u);
    int64_t value = 0;
    // While the first camera is open, its node works under the other camera's handle.
    EXPECT_EQ(Nd_GetIntValue(second, width, &value, false, false), 0u) << "a node of another open camera";
    ASSERT_EQ(Cam_Close(first), 0u);
    std::vector<Case> cases = EveryFunction(second, width, CAM_API_STS_INVALID_NODE_HANDLE);
    cases.front().expected = CAM_API_STS_SUCCESS;
    ExpectAll(cases);
    // Handles derived through the walks die with their camera too.
    for (CAM_NODE_HANDLE stale : {root, mode, feature, entry}) {
        OC_NODE_TYPE type = 0;
        EXPECT_EQ(Nd_GetType(second, stale, &type), CAM_API_STS_INVALID_NODE_HANDLE);
    }
    // The surviving camera's own nodes are untouched by the close.
    EXPECT_EQ(Nd_GetIntValue(second, Node(second, "Width"), &value, false, false), 0u);

    // A reset camera, and every camera of a terminated system, too.
    CAM_NODE_HANDLE secondWidth = Node(second, "Width");
    // After the reset, the count query and Open(0) bring a camera back, and node handles from
    // before must no longer work.
    ASSERT_EQ(Cam_ResetPort(second), 0u);
    uint32_t count = 0;
    ASSERT_EQ(Sys_GetNumOfCameras(&count), 0u);
    CAM_HANDLE reopened = Open(0);
    EXPECT_EQ(Nd_GetIntValue(reopened, secondWidth, &value, false, false), CAM_API_STS_INVALID_NODE_HANDLE);
    EXPECT_EQ(Nd_GetIntValue(reopened, width, &value, false, false), CAM_API_STS_INVALID_NODE_HANDLE);
    CAM_NODE_HANDLE reopenedWidth = Node(reopened, "Width");
    // A full terminate and initialise invalidates handles of the reopened camera as well.
    ASSERT_EQ(Sys_Terminate(), 0u);
    ASSERT_EQ(Sys_Initialize(0xFFFF), 0u);
    ASSERT_EQ(Sys_GetNumOfCameras(&count), 0u);
    CAM_HANDLE again = Open(0);
    EXPECT_EQ(Nd_GetIntValue(again, reopenedWidth, &value, false, false), CAM_API_STS_INVALID_NODE_HANDLE);
}

TEST_F(NodeTest, StatusOfEachPath)
{
    Start();
    CAM_HANDLE hCam = Open();
    CAM_NODE_HANDLE width = Node(hCam, "Width");
    CAM_NODE_HANDLE exposure = Node(hCam, "ExposureTime");
    CAM_NODE_HANDLE reverse = Node(hCam, "ReverseX");
    CAM_NODE_HANDLE mode = Node(hCam, "AcquisitionMode");
    CAM_NODE_HANDLE root = Node(hCam, "Root");
    uint32_t features = 0, entries = 0;
    ASSERT_EQ(Nd_GetNumOfFeatures(hCam, root, &features), 0u);
    ASSERT_EQ(Nd_GetNumOfEnumEntries(hCam, mode, &entries), 0u);
    int64_t max = 0, inc = 0, value = 0;
    ASSERT_EQ(Nd_GetIntMax(hCam, width, &max), 0u);
    ASSERT_EQ(Nd_GetIntInc(hCam, width, &inc), 0u);
    CAM_NODE_HANDLE found = 0;
    uint32_t representation = 0, size = 0;
    // Eight bytes is too short for most texts; the null and bad-argument cases below do not depend
    // on it.
    char text[8];
    // Covered here: a name miss gives NOT_IMPLEMENTED, and a node of the wrong kind gives the
    // invalid-node status, not a parameter error. An index equal to the count, or 0xFFFFFFFF, is a
    // parameter error, and range or entry refusals give the GenICam error. The unit case sets size
    // to 2 inside its lambda; the check after the list reads it back.
    ExpectAll({
        {"unknown name", [&] { return Nd_GetNode(hCam, "NoSuchNode", &found); }, CAM_API_STS_NOT_IMPLEMENTED},
        {"null name", [&] { return Nd_GetNode(hCam, nullptr, &found); }, CAM_API_STS_INVALID_PARAMETER},
        {"null node out", [&] { return Nd_GetNode(hCam, "Width", nullptr); }, CAM_API_STS_INVALID_PARAMETER},
        {"null value out", [&] { return Nd_GetIntValue(hCam, width, nullptr, false, false); },
         CAM_API_STS_INVALID_PARAMETER},
        {"null size", [&] { return Nd_GetDescription(hCam, width, text, nullptr); }, CAM_API_STS_INVALID_PARAMETER},
        {"null text", [&] { return Nd_SetStrValue(hCam, width, nullptr, true); }, CAM_API_STS_INVALID_PARAMETER},
        {"null entry name", [&] { return Nd_SetEnumStrValue(hCam, mode, nullptr, true); },
         CAM_API_STS_INVALID_PARAMETER},
        {"null entry name 2", [&] { return Nd_SetEnumStrValue2(hCam, mode, nullptr, true); },
         CAM_API_STS_INVALID_PARAMETER},
        {"node 0", [&] { return Nd_GetIntValue(hCam, 0, &value, false, false); }, CAM_API_STS_INVALID_NODE_HANDLE},
        {"integer access to a float", [&] { return Nd_SetIntValue(hCam, exposure, 1, true); },
         CAM_API_STS_INVALID_NODE_HANDLE},
        {"representation of a boolean", [&] { return Nd_GetRepresentation(hCam, reverse, &representation); },
         CAM_API_STS_INVALID_NODE_HANDLE},
        {"features of a non-category", [&] { return Nd_GetNumOfFeatures(hCam, width, &features); },
         CAM_API_STS_INVALID_NODE_HANDLE},
        {"feature index = count", [&] { return Nd_GetFeatureByIndex(hCam, root, features, &found); },
         CAM_API_STS_INVALID_PARAMETER},
        {"feature index 0xFFFFFFFF", [&] { return Nd_GetFeatureByIndex(hCam, root, 0xFFFFFFFF, &found); },
         CAM_API_STS_INVALID_PARAMETER},
        {"entry index = count", [&] { return Nd_GetEnumEntryByIndex(hCam, mode, entries, &found); },
         CAM_API_STS_INVALID_PARAMETER},
        {"entry index 0xFFFFFFFF", [&] { return Nd_GetEnumEntryByIndex(hCam, mode, 0xFFFFFFFF, &found); },
         CAM_API_STS_INVALID_PARAMETER},
        {"text does not fit", [&] { size = 2; return Nd_GetUnit(hCam, width, text, &size); },
         CAM_API_STS_BUFFER_TOO_SMALL},
        {"value out of range", [&] { return Nd_SetIntValue(hCam, width, max + inc, true); }, CAM_API_STS_GENICAM_ERR},
        {"no such entry", [&] { return Nd_SetEnumStrValue(hCam, mode, "NoSuchEntry", true); },
         CAM_API_STS_GENICAM_ERR},
        {"no such entry 2", [&] { return Nd_SetEnumStrValue2(hCam, mode, "NoSuchEntry", true); },
         CAM_API_STS_GENICAM_ERR},
    });
    EXPECT_EQ(size, 2u) << "a refused text leaves the size";

    // A camera opened without GenICam use has no node map.
    ASSERT_EQ(Cam_Close(hCam), 0u);
    // Passing false for GenICam use leaves no node map, so even a valid name gets NOT_AVAILABLE.
    ASSERT_EQ(Cam_Open(0, &hCam, 0, false, nullptr, 0), 0u);
    EXPECT_EQ(Nd_GetNode(hCam, "Width", &found), CAM_API_STS_NOT_AVAILABLE);
}

TEST_F(NodeTest, LastGenICamErrorAfterARefusedWrite)
{
    Start();
    CAM_HANDLE hCam = Open();
    CAM_NODE_HANDLE width = Node(hCam, "Width");
    int64_t max = 0, before = 0, after = 0;
    ASSERT_EQ(Nd_GetIntMax(hCam, width, &max), 0u);
    // The value before the write, for comparing after the refusal.
    ASSERT_EQ(Nd_GetIntValue(hCam, width, &before, false, true), 0u);
    // One million past the maximum is outside the range, so the node map refuses the write before
    // it reaches the camera.
    ASSERT_EQ(Nd_SetIntValue(hCam, width, max + 1000000, true), CAM_API_STS_GENICAM_ERR);
    CAM_GENICAM_ERROR_INFO error = {};
    ASSERT_EQ(Misc_GetLastGenICamError(&error), 0u);
    ASSERT_NE(error.pszDescription, nullptr);
    EXPECT_STRNE(error.pszDescription, "");
    ASSERT_NE(error.pszSourceFileName, nullptr);
    ASSERT_EQ(Nd_GetIntValue(hCam, width, &after, false, true), 0u);
    EXPECT_EQ(after, before) << "a refused write leaves the value";

    // A write the camera refuses: the port's text reaches the caller.
    auto setStatus = Sim<int (*)(int, uint64_t, uint32_t, uint16_t)>("camsim_set_gencp_status");
    ASSERT_EQ(setStatus(0, 0x202098, 4, 0x8004), 0);  // the register behind Width: "read only"
    // The value being written is the current one and in range, so only the camera's refusal can
    // fail this call; its text becomes the error description.
    ASSERT_EQ(Nd_SetIntValue(hCam, width, before, true), CAM_API_STS_GENICAM_ERR);
    ASSERT_EQ(Misc_GetLastGenICamError(&error), 0u);
    EXPECT_STREQ(error.pszDescription, "Write register:Read only register.");
}

TEST_F(NodeTest, TextRulesAndTheNameLimitOf64Bytes)
{
    Start();
    CAM_HANDLE hCam = OpenWithDescription();
    char name[64];
    // Filled with a marker so a call that writes nothing can be told apart.
    memset(name, 'x', sizeof name);
    ASSERT_EQ(Nd_GetName(hCam, Node(hCam, kName63.c_str()), name), 0u);
    EXPECT_EQ(std::string(name), kName63);
    memset(name, 'x', sizeof name);
    EXPECT_EQ(Nd_GetName(hCam, Node(hCam, kName64.c_str()), name), CAM_API_STS_BUFFER_TOO_SMALL);
    EXPECT_EQ(name[0], 'x') << "nothing written";
    // A null name buffer is accepted and succeeds.
    EXPECT_EQ(Nd_GetName(hCam, Node(hCam, "Address"), nullptr), 0u);

    // Size query, exact fit, one byte short.
    CAM_NODE_HANDLE address = Node(hCam, "Address");
    const std::string description = "An IPv4 address.";
    uint32_t size = 0;
    ASSERT_EQ(Nd_GetDescription(hCam, address, nullptr, &size), 0u);
    // The size counts the terminator: 16 characters give 17.
    EXPECT_EQ(size, description.size() + 1);
    std::vector<char> text(size, 'x');
    ASSERT_EQ(Nd_GetDescription(hCam, address, text.data(), &size), 0u);
    EXPECT_EQ(std::string(text.data()), description);
    // 16 bytes for a 17-byte text is one short: the call fails, leaves size at 16 and writes
    // nothing, so text[0] keeps its marker.
    size = description.size();
    text.assign(text.size(), 'x');
    EXPECT_EQ(Nd_GetDescription(hCam, address, text.data(), &size), CAM_API_STS_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, description.size());
    EXPECT_EQ(text[0], 'x');
    ASSERT_EQ(Nd_GetDescription(hCam, Node(hCam, "Mac"), nullptr, &size), 0u);
    // An empty text still reports 1, the terminator alone.
    EXPECT_EQ(size, 1u) << "an empty description";

    // 99 is not a valid representation, so a call that wrote nothing would show.
    uint32_t representation = 99;
    EXPECT_EQ(Nd_GetRepresentation(hCam, address, &representation), 0u);
    EXPECT_EQ(representation, OC_NODE_REPRESENTATION_IPV4_ADDRESS);
    EXPECT_EQ(Nd_GetRepresentation(hCam, Node(hCam, "Mac"), &representation), 0u);
    EXPECT_EQ(representation, OC_NODE_REPRESENTATION_MAC_ADDRESS);
}

// Indices are 0-based here and 1-based below; entries count in stored order, available or not.
TEST_F(NodeTest, IndicesCountFromZeroInStoredOrder)
{
    Start();
    CAM_HANDLE hCam = OpenWithDescription();
    CAM_NODE_HANDLE root = Node(hCam, "Root");
    uint32_t count = 0;
    ASSERT_EQ(Nd_GetNumOfFeatures(hCam, root, &count), 0u);
    // The three features come from Root in kDescription.
    ASSERT_EQ(count, 3u);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        CAM_NODE_HANDLE feature = 0;
        ASSERT_EQ(Nd_GetFeatureByIndex(hCam, root, i, &feature), 0u);
        names.push_back(Name(hCam, feature));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Address", "Mac", "Mode"}));

    CAM_NODE_HANDLE mode = Node(hCam, "Mode");
    ASSERT_EQ(Nd_GetNumOfEnumEntries(hCam, mode, &count), 0u);
    ASSERT_EQ(count, 3u);
    // Hidden stays at index 0 although it is unavailable; entries are counted as stored, not
    // filtered.
    const char* symbolic[] = {"Hidden", "First", "Second"};
    const int64_t values[] = {7, 1, 2};
    for (uint32_t i = 0; i < count; ++i) {
        CAM_NODE_HANDLE entry = 0;
        ASSERT_EQ(Nd_GetEnumEntryByIndex(hCam, mode, i, &entry), 0u);
        char text[16];
        uint32_t size = sizeof text;
        ASSERT_EQ(Nd_GetEnumEntryStrValue(hCam, entry, text, &size), 0u);
        EXPECT_STREQ(text, symbolic[i]);
        int64_t value = 0;
        ASSERT_EQ(Nd_GetEnumEntryIntValue(hCam, entry, &value), 0u);
        EXPECT_EQ(value, values[i]);
    }
    // Selecting by name must show in both the integer and the string reading of the value.
    ASSERT_EQ(Nd_SetEnumStrValue2(hCam, mode, "Second", true), 0u);
    int64_t value = 0;
    ASSERT_EQ(Nd_GetEnumIntValue(hCam, mode, &value, false, false), 0u);
    EXPECT_EQ(value, 2);
    char current[16];
    uint32_t size = sizeof current;
    ASSERT_EQ(Nd_GetEnumStrValue(hCam, mode, current, &size, false, false), 0u);
    EXPECT_STREQ(current, "Second");
}

TEST_F(NodeTest, ValuesOfEachKindRoundTrip)
{
    Start();
    CAM_HANDLE hCam = Open();
    CAM_NODE_HANDLE width = Node(hCam, "Width");
    int64_t min = 0, max = 0, inc = 0, value = 0;
    ASSERT_EQ(Nd_GetIntMin(hCam, width, &min), 0u);
    ASSERT_EQ(Nd_GetIntMax(hCam, width, &max), 0u);
    ASSERT_EQ(Nd_GetIntInc(hCam, width, &inc), 0u);
    // Halfway, rounded down onto the increment grid. With min 16, max 2048 and inc 16: 2032 / 2 /
    // 16 = 63, and 16 + 63 * 16 = 1024. This needs inc to be nonzero.
    const int64_t wanted = min + ((max - min) / 2 / inc) * inc;
    ASSERT_EQ(Nd_SetIntValue(hCam, width, wanted, true), 0u);
    ASSERT_EQ(Nd_GetIntValue(hCam, width, &value, true, true), 0u);
    EXPECT_EQ(value, wanted);

    CAM_NODE_HANDLE exposure = Node(hCam, "ExposureTime");
    double fmin = 0, fmax = 0, real = 0;
    ASSERT_EQ(Nd_GetFloatMin(hCam, exposure, &fmin), 0u);
    ASSERT_EQ(Nd_GetFloatMax(hCam, exposure, &fmax), 0u);
    ASSERT_EQ(Nd_SetFloatValue(hCam, exposure, fmin + (fmax - fmin) / 4, true), 0u);
    ASSERT_EQ(Nd_GetFloatValue(hCam, exposure, &real, false, true), 0u);
    // The tolerance is 1% of the range, since the written float may be adjusted on the way.
    EXPECT_NEAR(real, fmin + (fmax - fmin) / 4, (fmax - fmin) / 100);
    bool hasInc = true;
    OC_NODE_DISPLAY_NOTATION notation = 99;
    int64_t precision = -1;
    EXPECT_EQ(Nd_GetFloatHasInc(hCam, exposure, &hasInc), 0u);
    // The increment is only asked for when the node says it has one.
    if (hasInc) {
        EXPECT_EQ(Nd_GetFloatInc(hCam, exposure, &real), 0u);
    }
    EXPECT_EQ(Nd_GetFloatDisplayNotation(hCam, exposure, &notation), 0u);
    // Valid notations are assumed to run up to UNDEFINED, so anything greater is out of range.
    EXPECT_LE(notation, OC_NODE_DISPLAY_NOTATION_UNDEFINED);
    EXPECT_EQ(Nd_GetFloatDisplayPrecision(hCam, exposure, &precision), 0u);
    EXPECT_GE(precision, 0);

    CAM_NODE_HANDLE start = Node(hCam, "AcquisitionStart");
    OC_NODE_TYPE type = 0;
    ASSERT_EQ(Nd_GetType(hCam, start, &type), 0u);
    EXPECT_EQ(type, OC_NODE_TYPE_COMMAND);
    ASSERT_EQ(Nd_CmdExecute(hCam, start, true), 0u);
    bool done = false;
    // The command may finish later, so completion is polled rather than read once.
    EXPECT_TRUE(WaitFor([&] { return Nd_GetCmdIsDone(hCam, start, &done, false) == 0 && done; }));
    // Stops the acquisition started above.
    EXPECT_EQ(Nd_CmdExecute(hCam, Node(hCam, "AcquisitionStop"), true), 0u);

    CAM_NODE_HANDLE reverse = Node(hCam, "ReverseX");
    bool flag = false;
    ASSERT_EQ(Nd_SetBoolValue(hCam, reverse, true, true), 0u);
    ASSERT_EQ(Nd_GetBoolValue(hCam, reverse, &flag, false, true), 0u);
    EXPECT_TRUE(flag);

    CAM_NODE_HANDLE model = Node(hCam, "DeviceModelName");
    uint32_t size = 0;
    ASSERT_EQ(Nd_GetStrValue(hCam, model, nullptr, &size, false, false), 0u);
    // The size query counts the terminator.
    EXPECT_EQ(size, strlen("OC-U3-2300M") + 1);
    std::vector<char> text(size);
    ASSERT_EQ(Nd_GetStrValue(hCam, model, text.data(), &size, false, false), 0u);
    EXPECT_STREQ(text.data(), "OC-U3-2300M");
    // One byte short of the text plus terminator.
    --size;
    EXPECT_EQ(Nd_GetStrValue(hCam, model, text.data(), &size, false, false), CAM_API_STS_BUFFER_TOO_SMALL);
}

TEST_F(NodeTest, TraceLinesOfEachGroup)
{
    // Without the log module writing, there are no lines to find.
    if (!StartApiLog())
        GTEST_SKIP() << "less than 200 MiB free: the log module writes nothing";
    Start();
    CAM_HANDLE hCam = Open();
    CAM_NODE_HANDLE width = 0;
    ASSERT_EQ(Nd_GetNode(hCam, "Width", &width), 0u);
    char handles[64];
    // Matches the log's format for the handles: upper-case hex with a 0x prefix.
    snprintf(handles, sizeof handles, "hCam=0x%llX, hNode=0x%llX", (unsigned long long)hCam,
             (unsigned long long)width);
    char hex[32];
    snprintf(hex, sizeof hex, "0x%llX", (unsigned long long)width);
    EXPECT_TRUE(LogHasLine("INFO ,", std::string("EXIT: Nd_GetNode, *phNode=") + hex));
    CAM_NODE_HANDLE none = 0;
    EXPECT_EQ(Nd_GetNode(hCam, nullptr, &none), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_TRUE(LogHasLine("INFO ,", "pszName=NULL"));
    EXPECT_TRUE(LogHasLine("ERROR,", "EXIT: Nd_GetNode(CAM_API_STS_INVALID_PARAMETER)"));

    OC_NODE_TYPE type = 0;
    ASSERT_EQ(Nd_GetType(hCam, width, &type), 0u);
    EXPECT_TRUE(LogHasLine("INFO ,", std::string("ENTER: Nd_GetType, ") + handles));
    EXPECT_TRUE(LogHasLine("INFO ,", "EXIT: Nd_GetType"));

    int64_t value = 0;
    ASSERT_EQ(Nd_GetIntValue(hCam, width, &value, false, false), 0u);
    snprintf(hex, sizeof hex, "0x%llX", (unsigned long long)value);
    EXPECT_TRUE(LogHasLine("INFO ,", std::string("EXIT: Nd_GetIntValue, *pllValue=") + hex));
    ASSERT_EQ(Nd_SetIntValue(hCam, width, value, true), 0u);
    EXPECT_TRUE(LogHasLine("INFO ,", std::string("ENTER: Nd_SetIntValue, ") + handles + ", llValue=" + hex));

    EXPECT_EQ(Nd_SetFloatValue(hCam, width, 1.5, true), CAM_API_STS_INVALID_NODE_HANDLE);
    // The log prints doubles in a fixed width with nine decimals, so 1.5 appears padded.
    EXPECT_TRUE(LogHasLine("INFO ,", std::string("ENTER: Nd_SetFloatValue, ") + handles + ", dValue=    1.500000000"));
    EXPECT_TRUE(LogHasLine("ERROR,", "EXIT: Nd_SetFloatValue(CAM_API_STS_INVALID_NODE_HANDLE)"));

    CAM_NODE_HANDLE model = 0;
    ASSERT_EQ(Nd_GetNode(hCam, "DeviceModelName", &model), 0u);
    uint32_t size = 0;
    ASSERT_EQ(Nd_GetStrValue(hCam, model, nullptr, &size, false, false), 0u);
    char exit[64];
    // A null buffer is logged as "(null)", with the size the call returned.
    snprintf(exit, sizeof exit, "EXIT: Nd_GetStrValue, pszBuf=(null), *puiSize=%u", size);
    EXPECT_TRUE(LogHasLine("INFO ,", exit));
    // The entry line logs the size as passed in, 0.
    snprintf(exit, sizeof exit, "ENTER: Nd_GetStrValue, hCam=0x%llX, *puiSize=0", (unsigned long long)hCam);
    EXPECT_TRUE(LogHasLine("INFO ,", exit));

    CAM_NODE_HANDLE mode = 0;
    ASSERT_EQ(Nd_GetNode(hCam, "AcquisitionMode", &mode), 0u);
    // Rebuilt for the enumeration node, so the Nd_SetEnumStrValue2 line below can be matched.
    snprintf(handles, sizeof handles, "hCam=0x%llX, hNode=0x%llX", (unsigned long long)hCam,
             (unsigned long long)mode);
    ASSERT_EQ(Nd_SetEnumStrValue2(hCam, mode, "Continuous", true), 0u);
    EXPECT_TRUE(LogHasLine("INFO ,", std::string("ENTER: Nd_SetEnumStrValue2, ") + handles + ", pszBuf=Continuous"));
    EXPECT_TRUE(LogHasLine("INFO ,", "EXIT: Nd_SetEnumStrValue2"));
    EXPECT_EQ(Nd_SetEnumStrValue(hCam, mode, "NoSuchEntry", true), CAM_API_STS_GENICAM_ERR);
    EXPECT_TRUE(LogHasLine("ERROR,", "EXIT: Nd_SetEnumStrValue(CAM_API_STS_GENICAM_ERR)"));
}

// Node reads of one camera go on while another thread opens, walks and closes a second one.
TEST_F(NodeTest, ReadsGoOnWhileAnotherCameraComesAndGoes)
{
    Start("[camera]\ncount = 2\n", 2);
    CAM_HANDLE first = Open(0);
    CAM_NODE_HANDLE width = Node(first, "Width");
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    // Reads the first camera's Width in a loop until done is set; any nonzero status counts as a
    // failure.
    std::thread reader([&] {
        while (!done) {
            int64_t value = 0;
            if (Nd_GetIntValue(first, width, &value, false, false) != 0)
                ++failures;
        }
    });
    // Ten rounds of opening, walking and closing the second camera, so any interference has
    // repeated chances to show in the reader.
    for (int i = 0; i < 10; ++i) {
        CAM_HANDLE second = Open(1);
        CAM_NODE_HANDLE root = Node(second, "Root"), feature = 0;
        EXPECT_EQ(Nd_GetFeatureByIndex(second, root, 0, &feature), 0u);
        EXPECT_EQ(Cam_Close(second), 0u);
        OC_NODE_TYPE type = 0;
        // A feature of the closed camera stays rejected even under the open camera's handle.
        EXPECT_EQ(Nd_GetType(first, feature, &type), CAM_API_STS_INVALID_NODE_HANDLE);
    }
    done = true;
    // The thread is joined before failures is read, so the count is final.
    reader.join();
    EXPECT_EQ(failures, 0);
}
