// The process-wide table state: each case runs in a fresh process (a death test's child),
// since PrepareLUT cannot be undone.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Emulator.h"
#include "OrvuCamUtl.h"

namespace {

// Before PrepareLUT the table converters answer NOT_READY and write nothing; the others work;
// a null pointer still answers INVALID_PARAMETER first.
void CheckBeforePrepare()
{
    uint8_t src[32] = {0x40, 0x01, 0x80, 0x02};
    uint8_t dst[64];
    memset(dst, 0xEE, sizeof(dst));
    const ConverterFunc needTables[] = {ConvMono8ToBGRA,   ConvMono10ToBGRA, ConvMono12ToBGRA,  ConvMono16ToBGRA,
                                        ConvYUV411PToBGRA, ConvYUV411PToBGR, ConvYUV422PToBGRA, ConvYUV422PToBGR,
                                        ConvYUV444PToBGRA, ConvYUV444PToBGR};
    for (ConverterFunc f : needTables) {
        if (f(dst, src, 4, 1) != CAM_API_STS_NOT_READY) exit(1);
        if (f(dst, nullptr, 4, 1) != CAM_API_STS_INVALID_PARAMETER) exit(2);
    }
    if (ConvMonoNToBGRA(dst, src, 4, 1, 2) != CAM_API_STS_NOT_READY) exit(3);
    for (uint8_t b : dst) {
        if (b != 0xEE) exit(4);
    }
    if (ConvMono8ToBGR(dst, src, 4, 1) != 0 || ConvRGB8PToBGRA(dst, src, 4, 1) != 0 ||
        ConvMono10ToBGR(dst, src, 2, 1) != 0) {
        exit(5);
    }
    if (ConvImage(0, Mono8, true, dst, src, 4, 1) != CAM_API_STS_NOT_READY) exit(6);
    exit(0);
}

TEST(LookupTableState, TableConvertersAreNotReadyBeforePrepareLUT)
{
    USE_FRESH_PROCESS_DEATH_TESTS();
    EXPECT_EXIT(CheckBeforePrepare(), testing::ExitedWithCode(0), "");
}

// A converter polling on another thread sees either NOT_READY or the finished tables.
void CheckPublication()
{
    std::atomic<bool> done{false};
    std::thread reader([&] {
        uint8_t src[2] = {0x80, 0x7F};
        uint8_t dst[8];
        for (;;) {
            CAM_API_STATUS s = ConvMono8ToBGRA(dst, src, 2, 1);
            if (s == CAM_API_STS_SUCCESS) {
                const uint8_t expected[8] = {0x80, 0x80, 0x80, 0xFF, 0x7F, 0x7F, 0x7F, 0xFF};
                if (memcmp(dst, expected, 8) != 0) exit(1);
                break;
            }
            if (s != CAM_API_STS_NOT_READY) exit(2);
        }
        done = true;
    });
    if (PrepareLUT() != CAM_API_STS_SUCCESS) exit(3);
    reader.join();
    if (PrepareLUT() != CAM_API_STS_SUCCESS) exit(4);  // a rebuild keeps working
    uint8_t uyvy[4] = {128, 16, 128, 235}, out[8];
    if (ConvYUV422PToBGRA(out, uyvy, 2, 1) != 0 || out[0] != 16 || out[4] != 235) exit(5);
    exit(done ? 0 : 6);
}

TEST(LookupTableState, PrepareLUTPublishesCompleteTablesToOtherThreads)
{
    USE_FRESH_PROCESS_DEATH_TESTS();
    EXPECT_EXIT(CheckPublication(), testing::ExitedWithCode(0), "");
}

}  // namespace
