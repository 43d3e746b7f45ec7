// Unpacking a compressed description file from memory.
#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "XmlUnzip.h"

namespace {

// Builds a ZIP archive in memory holding the given files in order.
std::vector<uint8_t> MakeZip(const std::vector<std::pair<std::string, std::string>>& files)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    zip_source_keep(target);
    for (const auto& file : files) {
        zip_source_t* data = zip_source_buffer(archive, file.second.data(), file.second.size(), 0);
        zip_file_add(archive, file.first.c_str(), data, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    zip_source_open(target);
    zip_source_seek(target, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(target);
    if (size <= 0) {  // libzip writes nothing for an archive without files
        zip_source_close(target);
        zip_source_free(target);
        zip_error_fini(&error);
        return {};
    }
    zip_source_seek(target, 0, SEEK_SET);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    zip_source_read(target, bytes.data(), bytes.size());
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

}  // namespace

TEST(XmlUnzip, FirstFileOfTheArchiveIsTheText)
{
    std::string first(5000, 'a');
    first += "<RegisterDescription/>";
    std::vector<uint8_t> zip = MakeZip({{"camera.xml", first}, {"other.xml", "<other/>"}});
    char* text = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(UnzipFirstFile(zip.data(), zip.size(), &text, &size));
    EXPECT_EQ(size, first.size());
    EXPECT_EQ(std::string(text, size), first);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(text[size + i], 0);  // zero bytes behind the text
    free(text);
}

TEST(XmlUnzip, DamagedArchivesAreRefused)
{
    std::vector<uint8_t> zip = MakeZip({{"camera.xml", std::string(20000, 'x')}});
    char* text = nullptr;
    uint32_t size = 0;
    std::vector<uint8_t> truncated(zip.begin(), zip.begin() + zip.size() / 2);
    EXPECT_FALSE(UnzipFirstFile(truncated.data(), truncated.size(), &text, &size));
    const char notZip[] = "<RegisterDescription/>";
    EXPECT_FALSE(UnzipFirstFile(notZip, sizeof(notZip), &text, &size));
    std::vector<uint8_t> empty = MakeZip({});
    EXPECT_FALSE(UnzipFirstFile(empty.data(), empty.size(), &text, &size));
    EXPECT_EQ(text, nullptr);
}

TEST(XmlUnzip, ClaimedSizeAboveTheLimitIsRefusedBeforeAllocating)
{
    std::vector<uint8_t> zip = MakeZip({{"camera.xml", "<x/>"}});
    // Patch the uncompressed size in the central directory to 4 GiB - 1.
    const uint8_t signature[] = {'P', 'K', 1, 2};
    auto it = std::search(zip.begin(), zip.end(), signature, signature + 4);
    ASSERT_NE(it, zip.end());
    size_t central = static_cast<size_t>(it - zip.begin());
    const uint32_t huge = 0xFFFFFFF0u;
    memcpy(&zip[central + 24], &huge, 4);
    char* text = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(UnzipFirstFile(zip.data(), zip.size(), &text, &size));
}
