// Status conversion and trace lines.
#include "StubCamLib.h"

using namespace Orvu;

namespace {

// Plain StubTest with the full stub; the fixture's own termination stays on.
class StubStatus : public StubTest {};

}  // namespace

TEST_F(StubStatus, CameraLibraryStatusesReachTheCallerConvertedWithTheirExitLine)
{
    // StartApiLog reports whether the API log runs. Every exit-line check below is skipped when it
    // does not.
    const bool logging = StartApiLog();
    StartStub();
    CAM_HANDLE hCam = Open(0);
    // Each row has the status that the stub's UC_Cam_GetXmlData returns, the status the caller
    // must get, and the level and status name of the expected exit line.
    const struct {
        uint32_t lower;
        CAM_API_STATUS api;
        const char* level;  // nullptr: no exit line
        const char* name;
    } cases[] = {
        {1, 1, "ERROR,", "CAM_API_STS_NOT_INITIALIZED"},
        {2, 2, "WARN ,", "CAM_API_STS_ALREADY_INITIALIZED"},
        {3, 0xFFFFFFFF, "ERROR,", "CAM_API_STS_UNSUCCESSFUL"},
        {4, 4, "WARN ,", "CAM_API_STS_ALREADY_OPENED"},
        {5, 5, "ERROR,", "CAM_API_STS_ALREADY_ACTIVATED"},
        {6, 6, "ERROR,", "CAM_API_STS_INVALID_CAMERA_INDEX"},
        {7, 7, "ERROR,", "CAM_API_STS_INVALID_CAMERA_HANDLE"},
        {8, 8, "ERROR,", "CAM_API_STS_INVALID_NODE_HANDLE"},
        {9, 9, "ERROR,", "CAM_API_STS_INVALID_STREAM_HANDLE"},
        {10, 10, "ERROR,", "CAM_API_STS_INVALID_REQUEST_HANDLE"},
        {11, 11, "ERROR,", "CAM_API_STS_INVALID_EVENT_HANDLE"},
        {12, 12, "ERROR,", "CAM_API_STS_INVALID_IMAGE_HANDLE"},
        {13, 13, "ERROR,", "CAM_API_STS_INVALID_PARAMETER"},
        {14, 14, "ERROR,", "CAM_API_STS_BUFFER_TOO_SMALL"},
        {15, 15, "ERROR,", "CAM_API_STS_NO_MEMORY"},
        {16, 16, "ERROR,", "CAM_API_STS_MEMORY_NO_ACCESS"},
        {17, 17, "ERROR,", "CAM_API_STS_NOT_IMPLEMENTED"},
        {18, 18, "ERROR,", "CAM_API_STS_TIMEOUT"},
        {19, 19, "ERROR,", "CAM_API_STS_CAMERA_NOT_RESPONDING"},
        {20, 20, "WARN ,", "CAM_API_STS_EMPTY_COMPLETE_QUEUE"},
        {21, 0xFFFFFFFF, "ERROR,", "CAM_API_STS_UNSUCCESSFUL"},  // the API's own codes never come from below
        {22, 0xFFFFFFFF, "ERROR,", "CAM_API_STS_UNSUCCESSFUL"},
        {0x101, 0x101, "ERROR,", "CAM_API_STS_XML_LOAD_ERR"},
        {0x102, 0x102, "ERROR,", "CAM_API_STS_GENICAM_ERR"},
        {0x103, 0xFFFFFFFF, "ERROR,", "CAM_API_STS_UNSUCCESSFUL"},
        {0x801, 0x801, "ERROR,", "CAM_API_STS_INVALID_ADDRESS"},
        {0x802, 0x802, "ERROR,", "CAM_API_STS_WRITE_PROTECT"},
        {0x803, 0x803, "ERROR,", "CAM_API_STS_BAD_ALIGNMENT"},
        {0x804, 0x804, "ERROR,", "CAM_API_STS_ACCESS_DENIED"},
        {0x805, 0x805, "ERROR,", "CAM_API_STS_BUSY"},
        {0x806, 0xFFFFFFFF, "ERROR,", "CAM_API_STS_UNSUCCESSFUL"},
        {0x1001, 0x1001, "ERROR,", "CAM_API_STS_REQUEST_TIMEOUT"},
        {0x1002, 0xFFFFFFFF, "ERROR,", "CAM_API_STS_UNSUCCESSFUL"},
        {0x1004, 0x1004, "ERROR,", "CAM_API_STS_BUFFER_FULL"},
        {0x1005, 0x1005, "ERROR,", "CAM_API_STS_UNEXPECTED_BUFFER_SIZE"},
        {0x1007, 0x1007, "ERROR,", "CAM_API_STS_PACKET_STATUS_ERROR"},
        {0x100A, 0x100A, "ERROR,", "CAM_API_STS_MISSING_PACKETS"},
        {0x100B, 0x100B, "WARN ,", "CAM_API_STS_FLUSH_REQUESTED"},
        {0x100D, 0x100D, "ERROR,", "CAM_API_STS_FLUSHED_BY_D0EXIT"},
        {0x100E, 0x100E, "ERROR,", "CAM_API_STS_FLUSHED_BY_CAMERA_REMOVE"},
        {0x100F, 0xFFFFFFFF, "ERROR,", "CAM_API_STS_UNSUCCESSFUL"},
        {0xA100, 0xA100, "ERROR,", "CAM_API_STS_DATA_DISCARDED"},
        {0xB000, 0x808, "ERROR,", "CAM_API_STS_NOT_AVAILABLE"},
        {0x12345, 0xFFFFFFFF, "ERROR,", "CAM_API_STS_UNSUCCESSFUL"},
        {0xFFFFFFFF, 0xFFFFFFFF, "ERROR,", "CAM_API_STS_UNSUCCESSFUL"},
    };
    // Codes the API knows pass through unchanged; for example 0x801 stays 0x801. Codes it does not
    // know, such as 3, 21, 0x103, 0x806 and 0x12345, become 0xFFFFFFFF, CAM_API_STS_UNSUCCESSFUL.
    // 0xB000 is renumbered to 0x808. The rows for 2, 4, 20 and 0x100B log at WARN; every other row
    // logs at ERROR.
    for (const auto& c : cases) {
        SetStatus("UC_Cam_GetXmlData", c.lower);
        uint32_t size = 0;
        EXPECT_EQ(Cam_GetXmlData(hCam, nullptr, &size), c.api) << std::hex << c.lower;
        if (logging) {
            EXPECT_TRUE(LogHasLine(c.level, std::string("EXIT: Cam_GetXmlData(") + c.name + ")")) << c.name;
        }
    }
    // A status of 0 gives an INFO exit line with no status name in parentheses.
    SetStatus("UC_Cam_GetXmlData", 0);
    uint32_t size = 0;
    EXPECT_EQ(Cam_GetXmlData(hCam, nullptr, &size), 0u);
    if (logging) {
        EXPECT_TRUE(LogHasLine("INFO ,", "EXIT: Cam_GetXmlData"));
    }
    EXPECT_STREQ(U3vCamApiStatusString(12), "U3V_CAM_API_STS_INVALID_IMAGE_HANDLE");
    EXPECT_STREQ(U3vCamApiStatusString(0xB000), "U3V_CAM_API_STS_FUNCTION_NOT_AVAILABLE");
    EXPECT_STREQ(U3vCamApiStatusString(3), "U3V_CAM_API_STS_???");
}

TEST_F(StubStatus, TraceWriterLevelsNamesAndCuts)
{
    if (!StartApiLog())
        GTEST_SKIP() << "disk too full for the log";
    // Nothing is initialised in this test; Uni_OutLog writes straight into the API log.
    terminateAtEnd = false;
    // The level follows the status: 0 gives INFO, 0x100B gives WARN, and 0x100D, 13 and 7 give
    // ERROR. A nonzero status that has a name adds that name in parentheses after the text.
    Uni_OutLog(0, "plain");
    Uni_OutLog(0x100B, "flush");
    Uni_OutLog(0x100D, "d0exit");
    Uni_OutLog(0x100F, "driver");   // named, but never written
    Uni_OutLog(0x4242, "unnamed");
    // A null text leaves only the status name after the comma.
    Uni_OutLog(13, nullptr);
    const std::string longText(400, 'a');
    // 400 characters are written so that the cut to 254 checked below shows.
    Uni_OutLog(7, longText.c_str());
    EXPECT_TRUE(LogHasLine("INFO ,", ",plain"));
    EXPECT_TRUE(LogHasLine("WARN ,", ",flush(CAM_API_STS_FLUSH_REQUESTED)"));
    EXPECT_TRUE(LogHasLine("ERROR,", ",d0exit(CAM_API_STS_FLUSHED_BY_D0EXIT)"));
    EXPECT_TRUE(LogHasLine("ERROR,", ",(CAM_API_STS_INVALID_PARAMETER)"));
    // The log module keeps 254 characters of a line.
    EXPECT_TRUE(LogHasLine("ERROR,", "," + std::string(254, 'a')));
    const std::string log = ApiLog();
    // Neither the 0x100F line nor the 0x4242 line reaches the log.
    EXPECT_EQ(log.find("driver"), std::string::npos);
    EXPECT_EQ(log.find("unnamed"), std::string::npos);
}

TEST_F(StubStatus, EntryAndExitLinesOfCameraCalls)
{
    if (!StartApiLog())
        GTEST_SKIP() << "disk too full for the log";
    StartStub(2);
    CAM_HANDLE hCam = 0;
    // The entry line writes bUseGenICam as 1. The exit line prints the returned handle as
    // upper-case hexadecimal after 0x, so the expected text is built from hCam at run time.
    ASSERT_EQ(Cam_Open(1, &hCam, 0, true, nullptr, 3), 0u);
    char expected[128];
    snprintf(expected, sizeof expected, "EXIT: Cam_Open, *phCam=0x%llX", static_cast<unsigned long long>(hCam));
    EXPECT_TRUE(LogHasLine("INFO ,", "ENTER: Cam_Open, uiCamIdx=1, bUseGenICam=1, eAccessMode=3"));
    EXPECT_TRUE(LogHasLine("INFO ,", expected));
    // Null texts are written as "(null)"; long ones are cut and the call goes on.
    SetStatus("UC_Cam_SaveParameter", 0x801);
    EXPECT_EQ(Cam_SaveParameter(hCam, nullptr), 0x801u);
    snprintf(expected, sizeof expected, "ENTER: Cam_SaveParameter, hCam=0x%llX, pszFileName=(null)",
             static_cast<unsigned long long>(hCam));
    EXPECT_TRUE(LogHasLine("INFO ,", expected));
    EXPECT_TRUE(LogHasLine("ERROR,", "EXIT: Cam_SaveParameter(CAM_API_STS_INVALID_ADDRESS)"));
    const std::string longName = "/tmp/" + std::string(300, 'n');
    SetStatus("UC_Cam_SaveParameter", 0);
    EXPECT_EQ(Cam_SaveParameter(hCam, longName.c_str()), 0u);
    // The expected entry line is the null-name line with "(null)" replaced by the 305-character
    // path, then cut to the 254 characters the log keeps.
    std::string entry(expected);
    entry = entry.substr(0, entry.find("(null)")) + longName;
    EXPECT_TRUE(LogHasLine("INFO ,", entry.substr(0, 254)));
    // A register write shows its first word whenever it has a data pointer, a size of 0 included.
    uint32_t word = 0x1234ABCD;
    // Only the data pointer decides whether pvData[0] is printed. A size of 0 still shows the
    // word, and a null pointer with size 1 leaves the field out.
    for (uint32_t size : {0u, 1u}) {
        Cam_WriteReg(hCam, 0x1000, size, &word);
        snprintf(expected, sizeof expected, "ENTER: Cam_WriteReg, hCam=0x%llX, ullAdrs=0x1000, uiSizeQuadlet=%u, pvData[0]=0x1234ABCD",
                 static_cast<unsigned long long>(hCam), size);
        EXPECT_TRUE(LogHasLine("INFO ,", expected)) << size;
    }
    Cam_WriteReg(hCam, 0x1000, 1, nullptr);
    snprintf(expected, sizeof expected, "ENTER: Cam_WriteReg, hCam=0x%llX, ullAdrs=0x1000, uiSizeQuadlet=1",
             static_cast<unsigned long long>(hCam));
    EXPECT_TRUE(LogHasLine("INFO ,", expected));
    // An unknown handle is refused by the API and still gets an ERROR exit line with the status
    // name.
    EXPECT_EQ(Cam_Close(0x5555), CAM_API_STS_INVALID_CAMERA_HANDLE);
    EXPECT_TRUE(LogHasLine("ERROR,", "EXIT: Cam_Close(CAM_API_STS_INVALID_CAMERA_HANDLE)"));
    EXPECT_EQ(Cam_Close(hCam), 0u);
    EXPECT_TRUE(LogHasLine("INFO ,", "EXIT: Cam_Close"));
}

TEST_F(StubStatus, GenICamErrorOfAnOpenIsFetchedIntoTheCallersThread)
{
    StartStub();
    CAM_GENICAM_ERROR_INFO info = {};
    // Before any failure the calling thread's record is all null and 0. A null output pointer is
    // CAM_API_STS_INVALID_PARAMETER.
    ASSERT_EQ(Misc_GetLastGenICamError(&info), 0u);
    EXPECT_EQ(info.pszDescription, nullptr);
    EXPECT_EQ(info.pszSourceFileName, nullptr);
    EXPECT_EQ(info.uiSourceLine, 0u);
    EXPECT_EQ(Misc_GetLastGenICamError(nullptr), CAM_API_STS_INVALID_PARAMETER);

    // 258 is 0x102, CAM_API_STS_GENICAM_ERR. The failed open sets *phCam to 0, and the stub's
    // error record is already in this thread's record without a Misc_SetLastGenICamError call.
    SetStatus("UC_Cam_Open", 258);
    CAM_HANDLE hCam = 1;
    EXPECT_EQ(Cam_Open(0, &hCam, 0, true, nullptr, 0), CAM_API_STS_GENICAM_ERR);
    EXPECT_EQ(hCam, 0u);
    ASSERT_EQ(Misc_GetLastGenICamError(&info), 0u);
    EXPECT_STREQ(info.pszDescription, "Stub error description");
    EXPECT_STREQ(info.pszSourceFileName, "StubFile.cpp");
    EXPECT_EQ(info.uiSourceLine, 42u);

    // Misc_SetLastGenICamError refuses 2. When the library's UC_Misc_GetLastGenICamError fails,
    // its status is returned unchanged.
    EXPECT_EQ(Misc_SetLastGenICamError(2), CAM_API_STS_INVALID_PARAMETER);
    SetStatus("UC_Misc_GetLastGenICamError", 0xFFFFFFFF);
    EXPECT_EQ(Misc_SetLastGenICamError(1), 0xFFFFFFFFu);
    // The record stays as it was.
    CAM_GENICAM_ERROR_INFO again = {};
    ASSERT_EQ(Misc_GetLastGenICamError(&again), 0u);
    // The same description pointer shows that the failed fetch wrote nothing into the record.
    EXPECT_EQ(again.pszDescription, info.pszDescription);
}
