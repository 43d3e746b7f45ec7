// SaveRWH and LoadRWH: header layout, round trips, and files that lie about their size.
#include <stdlib.h>

#include <numeric>

#include "FileTestSupport.h"
#include "OrvuCamUtl.h"

namespace {

// Header builds the 16-byte file header as four native-order 32-bit values: format, width, height
// and line bytes.
class RawImageFile : public TempFolderTest {
protected:
    std::vector<uint8_t> Header(uint32_t format, uint32_t w, uint32_t h, uint32_t line)
    {
        std::vector<uint8_t> b(16);
        const uint32_t v[4] = {format, w, h, line};
        memcpy(b.data(), v, 16);
        return b;
    }
};

TEST_F(RawImageFile, HeaderHoldsFormatGeometryAndLineBytes)
{
    const struct {
        CAM_PIXEL_FORMAT format;
        uint32_t w, h, line;
    } cases[] = {{Mono8, 640, 480, 640}, {YUV411_8_UYYVYY, 640, 2, 960}, {YUV8_UYV, 641, 3, 1923}, {Mono12, 5, 3, 10}};
    for (const auto& c : cases) {
        std::vector<uint8_t> frame(size_t(c.line) * c.h);
        // The counter wraps at 256 because it is a uint8_t, so the frame bytes repeat a 256-byte
        // pattern.
        std::iota(frame.begin(), frame.end(), uint8_t(3));
        const std::string path = Path("frame.rwh");
        ASSERT_EQ(SaveRWH(frame.data(), c.format, c.w, c.h, path.c_str()), CAM_API_STS_SUCCESS);
        std::vector<uint8_t> file = ReadAll(path);
        // The file must be exactly the header plus line * height bytes, with no padding.
        ASSERT_EQ(file.size(), 16 + frame.size());
        EXPECT_EQ(U32(file, 0), c.format);
        EXPECT_EQ(U32(file, 4), c.w);
        EXPECT_EQ(U32(file, 8), c.h);
        EXPECT_EQ(U32(file, 12), c.line);
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(), file.begin() + 16));
    }
}

TEST_F(RawImageFile, LoadReturnsHeaderAndPixels)
{
    std::vector<uint8_t> frame(6 * 4);
    std::iota(frame.begin(), frame.end(), uint8_t(1));
    const std::string path = Path("a.rwh");
    // RGB8 at 2 by 4 means 6 bytes per line and 24 bytes of pixels.
    ASSERT_EQ(SaveRWH(frame.data(), RGB8, 2, 4, path.c_str()), 0u);

    // Header only: a null data-pointer argument reads no pixels; null out-parameters are skipped.
    uint32_t format = 0, w = 0, h = 0, line = 0;
    // The width pointer is null here, so w must remain 0.
    EXPECT_EQ(LoadRWH(path.c_str(), nullptr, &format, nullptr, &h, &line), CAM_API_STS_SUCCESS);
    EXPECT_EQ(format, RGB8);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 4u);
    EXPECT_EQ(line, 6u);

    // A null pointer is replaced by a new buffer that the caller frees.
    void* data = nullptr;
    // The buffer handed back is released with free, which the test depends on.
    ASSERT_EQ(LoadRWH(path.c_str(), &data, nullptr, &w, nullptr, nullptr), CAM_API_STS_SUCCESS);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(memcmp(data, frame.data(), frame.size()), 0);
    free(data);

    // A caller's buffer is filled in place.
    std::vector<uint8_t> mine(frame.size() + 1, 0xEE);
    void* pMine = mine.data();
    ASSERT_EQ(LoadRWH(path.c_str(), &pMine, nullptr, nullptr, nullptr, nullptr), CAM_API_STS_SUCCESS);
    EXPECT_EQ(pMine, mine.data());
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), mine.begin()));
    // Only line * height bytes are written, so the extra last byte keeps 0xEE.
    EXPECT_EQ(mine.back(), 0xEE);
}

// A header promising more than the file holds, or a size that does not fit 32 bits, is
// refused before anything is allocated or written.
TEST_F(RawImageFile, LoadRefusesHeadersTheFileCannotBackUp)
{
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty file", {}},
        {"short header", {1, 0, 8, 1, 4, 0}},
        {"pixels missing", [&] {
             auto b = Header(Mono8, 4, 4, 4);
             b.resize(16 + 15);
             return b;
         }()},
        {"size overflows 32 bits", Header(Mono8, 0x10000, 0x10000, 0x10000)},
        {"huge image", Header(Mono8, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("bad.rwh");
        WriteAll(path, c.bytes);
        uint8_t buffer[8];
        memset(buffer, 0xEE, sizeof(buffer));
        void* pCaller = buffer;
        EXPECT_EQ(LoadRWH(path.c_str(), &pCaller, nullptr, nullptr, nullptr, nullptr), CAM_API_STS_FILE_READ_ERROR);
        // On refusal the caller's buffer keeps its 0xEE fill, and pNew stays null, so no
        // allocation is handed back.
        for (uint8_t b : buffer) EXPECT_EQ(b, 0xEE);
        void* pNew = nullptr;
        EXPECT_EQ(LoadRWH(path.c_str(), &pNew, nullptr, nullptr, nullptr, nullptr), CAM_API_STS_FILE_READ_ERROR);
        EXPECT_EQ(pNew, nullptr);
    }
    // An empty image with a valid header loads.
    const std::string path = Path("empty.rwh");
    WriteAll(path, Header(Mono8, 0, 7, 0));
    void* pNew = nullptr;
    EXPECT_EQ(LoadRWH(path.c_str(), &pNew, nullptr, nullptr, nullptr, nullptr), CAM_API_STS_SUCCESS);
    free(pNew);
}

TEST_F(RawImageFile, FailuresAreReported)
{
    uint8_t frame[16] = {};
    const std::string missing = Path("no/such/folder/x.rwh");
    // The parent folders do not exist, and SaveRWH does not create them.
    EXPECT_EQ(SaveRWH(frame, Mono8, 4, 4, missing.c_str()), CAM_API_STS_FILE_OPEN_ERROR);
    EXPECT_FALSE(std::filesystem::exists(Path("no")));
    EXPECT_EQ(LoadRWH(missing.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr), CAM_API_STS_FILE_OPEN_ERROR);
    // With a null frame, no file is created at the target path.
    EXPECT_EQ(SaveRWH(nullptr, Mono8, 4, 4, Path("x.rwh").c_str()), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_FALSE(std::filesystem::exists(Path("x.rwh")));
    EXPECT_EQ(SaveRWH(frame, Mono8, 4, 4, nullptr), CAM_API_STS_INVALID_PARAMETER);
    EXPECT_EQ(LoadRWH(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), CAM_API_STS_INVALID_PARAMETER);
    // A full disk is a write error, not a saved file.
    EXPECT_EQ(SaveRWH(frame, Mono8, 4, 4, "/dev/full"), CAM_API_STS_FILE_WRITE_ERROR);
}

}  // namespace
