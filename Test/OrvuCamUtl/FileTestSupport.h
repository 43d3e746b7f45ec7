// A private temporary folder per test and whole-file reads for the file-function tests.
#ifndef ORVU_CAMUTL_FILE_TEST_SUPPORT_H
#define ORVU_CAMUTL_FILE_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Each test gets a new directory from mkdtemp, which TearDown removes along with everything in it;
// Path joins a file name onto that directory.
class TempFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/camutl-test-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, so afterwards pattern holds the path it created.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Path(const char* name) const { return folder_ + "/" + name; }

    static std::vector<uint8_t> ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened reads as an empty vector.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The memcpy reads four bytes in host order from any offset without an unaligned access; at +
    // 4 must not exceed the vector's size.
    static uint32_t U32(const std::vector<uint8_t>& b, size_t at)
    {
        uint32_t v;
        memcpy(&v, &b[at], 4);
        return v;
    }

    static uint16_t U16(const std::vector<uint8_t>& b, size_t at)
    {
        uint16_t v;
        memcpy(&v, &b[at], 2);
        return v;
    }

    std::string folder_;
};

#endif
