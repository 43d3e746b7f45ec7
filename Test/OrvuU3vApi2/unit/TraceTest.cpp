// ENTER/EXIT lines: status name appended, level by status, unknown status writes nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../common/TestDir.h"
#include "LogModule.h"
#include "U3vLog.h"
#include "U3vTrace.h"

namespace {

// Starts the transport log in a 64 KiB ring and returns what a dump of it holds (the dump is
// a file, which the log refuses to write on a nearly full disk).
class TraceLines : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_ROOM_FOR_LOGS(dir_);
        ASSERT_EQ(U3vLogInitializeMem(65536, 0), 0u);
    }
    void TearDown() override { U3vLogTerminate(); }
    std::string Dump() {
        const std::string path = dir_ / "dump.txt";
        EXPECT_EQ(U3vLogOutMemToFile(path.c_str()), 0u);
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    TestDir dir_;
};

TEST_F(TraceLines, ExitLineCarriesTheStatusNameAndItsLevel) {
    U3vTraceExit(U3V_API_STS_INVALID_DEVICE_HANDLE, "U3vDevClose,hDev=0x%llX", 0x1234ull);
    U3vTraceExit(U3V_API_STS_EMPTY_COMPLETE_QUEUE, "U3vStrmGetRequest,hStrm=0x%llX", 0x10ull);
    U3vTraceEnter("U3vSysInitialize");
    const std::string log = Dump();
    EXPECT_NE(log.find("ERROR,"), std::string::npos);
    EXPECT_NE(log.find("EXIT: U3vDevClose,hDev=0x1234(U3V_API_STS_INVALID_DEVICE_HANDLE)\n"), std::string::npos);
    EXPECT_NE(log.find("WARN ,"), std::string::npos);
    EXPECT_NE(log.find("EXIT: U3vStrmGetRequest,hStrm=0x10(U3V_API_STS_EMPTY_COMPLETE_QUEUE)\n"), std::string::npos);
    EXPECT_NE(log.find("INFO ,"), std::string::npos);
    EXPECT_NE(log.find("ENTER: U3vSysInitialize\n"), std::string::npos);
}

TEST_F(TraceLines, StatusOutsideTheTableWritesNothing) {
    U3v_OutLog(27, "U3vNothing");
    U3v_OutLog(0xFFFFFFFD, "U3vNothingEither");
    U3v_OutLog(0xFFFFFFFE, "U3vInternal");
    const std::string log = Dump();
    EXPECT_EQ(log.find("U3vNothing"), std::string::npos);
    EXPECT_NE(log.find("U3vInternal(U3V_API_STS_INTERNAL_ERROR)"), std::string::npos);
}

}  // namespace
