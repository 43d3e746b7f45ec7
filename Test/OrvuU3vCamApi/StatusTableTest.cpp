// The three tables that turn transport codes into the camera library's status codes.
#include <gtest/gtest.h>

#include "U3vCamApiStatus.h"

// Each transport code from 0 to 15 has its own library status; library codes 3, 5, 8, 10 and 12
// are never produced, and every code from 16 up, including 0xFFFFFFFF itself, falls back to
// 0xFFFFFFFF.
TEST(StatusTables, TransportStatus)
{
    const struct {
        uint32_t in, out;
    } cases[] = {
        {0, 0},   {1, 1},   {2, 2},   {3, 4},   {4, 6},   {5, 7},   {6, 9},          {7, 11},
        {8, 13},  {9, 14},  {10, 15}, {11, 16}, {12, 17}, {13, 18}, {14, 19},        {15, 20},
        {16, 0xFFFFFFFF}, {17, 0xFFFFFFFF}, {26, 0xFFFFFFFF}, {0xFFFFFFFE, 0xFFFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvU3vApiStatus(c.in), c.out) << "transport status " << c.in;
}

TEST(StatusTables, RequestStatus)
{
    // The array index is the request status: 0 to 8 map in order to these codes, so request status
    // 8 gives 4110.
    const uint32_t expected[] = {0, 4097, 4100, 4101, 4103, 4106, 4107, 4109, 4110};
    for (uint32_t in = 0; in < 9; ++in)
        EXPECT_EQ(ConvU3vReqStatus(in), expected[in]) << "request status " << in;
    // The first value past the table and the largest uint32_t both fall back to 0xFFFFFFFF.
    EXPECT_EQ(ConvU3vReqStatus(9), 0xFFFFFFFFu);
    EXPECT_EQ(ConvU3vReqStatus(0xFFFFFFFF), 0xFFFFFFFFu);
}

TEST(StatusTables, AcknowledgeStatus)
{
    // Acknowledge codes 0x8001 to 0x8007 and 0x800B map to library codes, 0xA100 passes through
    // unchanged, and the unlisted 0x800E and 0x8FFF become 0xFFFFFFFF.
    const struct {
        uint32_t in, out;
    } cases[] = {
        {0, 0},         {0x8001, 17},   {0x8002, 13}, {0x8003, 2049}, {0x8004, 2050},        {0x8005, 2051},
        {0x8006, 2052}, {0x8007, 2053}, {0x800B, 18}, {0xA100, 0xA100}, {0x800E, 0xFFFFFFFF}, {0x8FFF, 0xFFFFFFFF},
    };
    // std::hex comes first so the input prints in hex after the "0x" text.
    for (const auto& c : cases)
        EXPECT_EQ(ConvGenCpStatus(c.in), c.out) << std::hex << "ack status 0x" << c.in;
}

TEST(StatusTables, NamesAndExitLevels)
{
    // 12 is never answered by the library and therefore has no exit line.
    EXPECT_EQ(orvu::FindStatusName(12, kUcStatusNames, kUcStatusNameCount), nullptr);
    // Like 12, code 3 is not among the transport table's outputs and has no row either.
    EXPECT_EQ(orvu::FindStatusName(3, kUcStatusNames, kUcStatusNameCount), nullptr);
    const struct {
        uint32_t code;
        const char* name;
        uint32_t level;
    } cases[] = {
        {2, "U3V_CAM_API_STS_ALREADY_INITIALIZED", UC_LOG_WARN},
        {4, "U3V_CAM_API_STS_ALREADY_OPENED", UC_LOG_WARN},
        {20, "U3V_CAM_API_STS_EMPTY_COMPLETE_QUEUE", UC_LOG_WARN},
        {4107, "U3V_CAM_API_STS_FLUSH_REQUESTED", UC_LOG_WARN},
        {4110, "U3V_CAM_API_STS_FLUSHED_BY_CAMERA_REMOVE", UC_LOG_WARN},
        {258, "U3V_CAM_API_STS_GENICAM_ERR", UC_LOG_ERROR},
        {0xB000, "U3V_CAM_API_STS_FUNCTION_NOT_AVAILABLE", UC_LOG_ERROR},
        {0xFFFFFFFF, "U3V_CAM_API_STS_UNSUCCESSFUL", UC_LOG_ERROR},
    };
    for (const auto& c : cases) {
        const orvu::StatusName* row = orvu::FindStatusName(c.code, kUcStatusNames, kUcStatusNameCount);
        // ASSERT ends the test on a missing row, so the next lines never dereference a null row.
        ASSERT_NE(row, nullptr) << c.code;
        EXPECT_STREQ(row->name, c.name);
        EXPECT_EQ(row->level, c.level) << c.name;
    }
}
