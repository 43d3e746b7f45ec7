// BMP writers: headers, palette, bottom-up rows with their padding, pitched sources, failures.
#include <numeric>

#include "FileTestSupport.h"
#include "OrvuCamUtl.h"

namespace {

// Fixture for the BMP writer tests; each test writes files through Path and reads them back with
// ReadAll.
class BmpFile : public TempFolderTest {};

TEST_F(BmpFile, HeadersDescribeEachKind)
{
    // One row per writer, with the expected layout: rowBytes is the pixel bytes of a row rounded
    // up to a multiple of 4 (argb 20, rgb 15 to 16, mono 5 to 8). The offset is the 14-byte file
    // header plus the 40-byte info header, and for mono also 256 four-byte palette entries (54 +
    // 1024 = 1078).
    const struct {
        const char* name;
        uint32_t bytesPerPixel, w, h;
        uint32_t rowBytes, offset, resolution, colours;
    } cases[] = {
        {"argb", 4, 5, 3, 20, 54, 16000, 0},
        {"rgb", 3, 5, 3, 16, 54, 16000, 0},  // 15 pixel bytes + 1 zero
        {"mono", 1, 5, 3, 8, 1078, 160000, 256},  // 5 pixel bytes + 3 zeros
        {"mono-even", 1, 4, 2, 4, 1078, 160000, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> src(size_t(c.bytesPerPixel) * c.w * c.h);
        // The bytes count up from 1. No case has more than 60 source bytes, so no pixel byte is 0
        // and the zero padding cannot be mistaken for pixel data.
        std::iota(src.begin(), src.end(), uint8_t(1));
        const std::string path = Path("x.bmp");
        // The pixel width picks the writer: 4 goes to ARGB, 3 to RGB, and anything else to mono.
        CAM_API_STATUS s = c.bytesPerPixel == 4   ? SaveBmpARGB(src.data(), c.w, c.h, path.c_str())
                           : c.bytesPerPixel == 3 ? SaveBmpRGB(src.data(), c.w, c.h, path.c_str())
                                                  : SaveBmpMono(src.data(), c.w, c.h, path.c_str());
        ASSERT_EQ(s, CAM_API_STS_SUCCESS);
        std::vector<uint8_t> f = ReadAll(path);
        // The pixel data holds h padded rows, and the file is exactly the headers and palette
        // followed by that data.
        const uint32_t image = c.rowBytes * c.h;
        ASSERT_EQ(f.size(), c.offset + image);
        EXPECT_EQ(f[0], 'B');
        EXPECT_EQ(f[1], 'M');
        // Fields of the standard BITMAPINFOHEADER layout: file size at 2, reserved 0 at 6, data
        // offset at 10, header size 40 at 14, width and a positive height (rows stored bottom-up),
        // one plane, bits per pixel, no compression, image size, both resolutions, and colours
        // used and important.
        EXPECT_EQ(U32(f, 2), c.offset + image);
        EXPECT_EQ(U32(f, 6), 0u);
        EXPECT_EQ(U32(f, 10), c.offset);
        EXPECT_EQ(U32(f, 14), 40u);
        EXPECT_EQ(U32(f, 18), c.w);
        EXPECT_EQ(U32(f, 22), c.h);
        EXPECT_EQ(U16(f, 26), 1);
        EXPECT_EQ(U16(f, 28), 8 * c.bytesPerPixel);
        EXPECT_EQ(U32(f, 30), 0u);
        EXPECT_EQ(U32(f, 34), image);
        EXPECT_EQ(U32(f, 38), c.resolution);
        EXPECT_EQ(U32(f, 42), c.resolution);
        EXPECT_EQ(U32(f, 46), c.colours);
        EXPECT_EQ(U32(f, 50), c.colours);
        if (c.colours) {
            // The mono palette is a grey ramp: entry i repeats i in blue, green and red, with a
            // zero fourth byte.
            for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(U32(f, 54 + 4 * i), i * 0x010101u);
        }
        // Rows bottom-up, each followed by zero padding.
        const uint32_t pixelBytes = c.bytesPerPixel * c.w;
        for (uint32_t r = 0; r < c.h; ++r) {
            const uint8_t* fileRow = &f[c.offset + r * c.rowBytes];
            // File row r holds source row h - 1 - r, so the last source row comes first.
            const uint8_t* srcRow = &src[(c.h - 1 - r) * pixelBytes];
            EXPECT_EQ(memcmp(fileRow, srcRow, pixelBytes), 0) << "row " << r;
            for (uint32_t p = pixelBytes; p < c.rowBytes; ++p) EXPECT_EQ(fileRow[p], 0);
        }
    }
}

// Each 2-byte row is padded to 4. The pixel data after the 1078-byte headers and palette is row 1
// {3, 4}, two zeros, then row 0 {1, 2}, two zeros.
TEST_F(BmpFile, TwoByTwoMonoStartsWithTheSecondRow)
{
    const uint8_t src[4] = {1, 2, 3, 4};
    ASSERT_EQ(SaveBmpMono(src, 2, 2, Path("m.bmp").c_str()), 0u);
    std::vector<uint8_t> f = ReadAll(Path("m.bmp"));
    ASSERT_EQ(f.size(), 1078u + 8u);
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 1078, f.end()), (std::vector<uint8_t>{3, 4, 0, 0, 1, 2, 0, 0}));
}

// The pitched writers skip the bytes between rows and write what the packed ones write.
TEST_F(BmpFile, PitchedSourcesGiveTheSameFiles)
{
    // A pitch of 40 is larger than even the widest row (4 × 7 = 28 bytes), so every layout has
    // unused bytes between rows.
    const uint32_t w = 7, h = 5, pitch = 40;
    std::vector<uint8_t> pitched(pitch * h);
    std::iota(pitched.begin(), pitched.end(), uint8_t(9));
    for (uint32_t bpp : {4u, 3u, 1u}) {
        std::vector<uint8_t> packed;
        for (uint32_t r = 0; r < h; ++r) {
            // The packed copy keeps only the first bpp × w bytes of each pitched row, dropping the
            // gap bytes that the pitched writer must skip.
            packed.insert(packed.end(), pitched.begin() + r * pitch, pitched.begin() + r * pitch + bpp * w);
        }
        const std::string a = Path("packed.bmp"), b = Path("pitched.bmp");
        if (bpp == 4) {
            ASSERT_EQ(SaveBmpARGB(packed.data(), w, h, a.c_str()), 0u);
            ASSERT_EQ(SaveBmpARGB_S(pitched.data(), w, h, pitch, b.c_str()), 0u);
        } else if (bpp == 3) {
            ASSERT_EQ(SaveBmpRGB(packed.data(), w, h, a.c_str()), 0u);
            ASSERT_EQ(SaveBmpRGB_S(pitched.data(), w, h, pitch, b.c_str()), 0u);
        } else {
            ASSERT_EQ(SaveBmpMono(packed.data(), w, h, a.c_str()), 0u);
            ASSERT_EQ(SaveBmpMono_S(pitched.data(), w, h, pitch, b.c_str()), 0u);
        }
        EXPECT_EQ(ReadAll(a), ReadAll(b)) << bpp << " bytes per pixel";
    }
}

TEST_F(BmpFile, FailuresAreReported)
{
    uint8_t src[64] = {};
    // The subfolder "none" is never created, so opening this path fails.
    const std::string missing = Path("none/x.bmp");
    typedef CAM_API_STATUS (*Writer)(const void*, uint32_t, uint32_t, const char*);
    for (Writer write : {Writer(SaveBmpARGB), Writer(SaveBmpRGB), Writer(SaveBmpMono)}) {
        EXPECT_EQ(write(src, 4, 4, missing.c_str()), CAM_API_STS_FILE_OPEN_ERROR);
        EXPECT_EQ(write(nullptr, 4, 4, Path("n.bmp").c_str()), CAM_API_STS_INVALID_PARAMETER);
        // /dev/full opens, but every write to it fails for lack of space, which reaches the
        // write-error status.
        EXPECT_EQ(write(src, 4, 4, "/dev/full"), CAM_API_STS_FILE_WRITE_ERROR);
    }
    EXPECT_EQ(SaveBmpMono_S(src, 4, 4, 4, "/dev/full"), CAM_API_STS_FILE_WRITE_ERROR);
    EXPECT_EQ(SaveBmpARGB_S(nullptr, 4, 4, 16, Path("n.bmp").c_str()), CAM_API_STS_INVALID_PARAMETER);
    // A null source is refused before any file is created, for both the packed and pitched
    // writers.
    EXPECT_FALSE(std::filesystem::exists(Path("n.bmp")));
    EXPECT_FALSE(std::filesystem::exists(Path("none")));
}

}  // namespace
