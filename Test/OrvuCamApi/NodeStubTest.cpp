// Node function statuses that the simulated camera never gives, on the stand-in camera
// library: a node map that failed to load, the lower codes the API converts, and the GenICam
// error that a 258 fetches before the exit line.
#include "StubCamLib.h"

using namespace Orvu;

namespace {

class NodeStub : public StubTest {};

}  // namespace

TEST_F(NodeStub, LowerStatusesConvertedForLookupAndValues)
{
    StartStub();
    CAM_HANDLE hCam = Open(0);
    struct Row {
        uint32_t lower;
        CAM_API_STATUS expected;
    };
    const Row rows[] = {
        {257, CAM_API_STS_XML_LOAD_ERR},       {17, CAM_API_STS_NOT_IMPLEMENTED},
        {0xB000, CAM_API_STS_NOT_AVAILABLE},   {3, CAM_API_STS_UNSUCCESSFUL},
        {0x12345, CAM_API_STS_UNSUCCESSFUL},   {0x806, CAM_API_STS_UNSUCCESSFUL},
        {0x805, CAM_API_STS_BUSY},
    };
    for (const Row& row : rows) {
        SetStatus("UC_Nd_GetNode", row.lower);
        SetStatus("UC_Nd_GetIntValue", row.lower);
        CAM_NODE_HANDLE hNode = 7;
        EXPECT_EQ(Nd_GetNode(hCam, "Width", &hNode), row.expected) << row.lower;
        EXPECT_EQ(hNode, 7u) << "a failed lookup leaves the handle";
        int64_t value = 0;
        EXPECT_EQ(Nd_GetIntValue(hCam, hNode, &value, false, false), row.expected) << row.lower;
    }
    EXPECT_EQ(Journal().find("UC_Misc_GetLastGenICamError"), std::string::npos);
}

TEST_F(NodeStub, GenICamErrorFetchedBeforeTheAnswer)
{
    StartStub();
    CAM_HANDLE hCam = Open(0);
    Journal();
    SetStatus("UC_Nd_SetEnumStrValue", 258);
    EXPECT_EQ(Nd_SetEnumStrValue2(hCam, 1, "Entry", true), CAM_API_STS_GENICAM_ERR);
    EXPECT_EQ(Journal(), "UC_Nd_SetEnumStrValue\nUC_Misc_GetLastGenICamError\n");
    CAM_GENICAM_ERROR_INFO error = {};
    ASSERT_EQ(Misc_GetLastGenICamError(&error), 0u);
    EXPECT_STREQ(error.pszDescription, "Stub error description");
}
