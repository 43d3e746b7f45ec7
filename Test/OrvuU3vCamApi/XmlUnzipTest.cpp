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

// Builds a ZIP archive in memory holding the given files in order, deflated or stored.
std::vector<uint8_t> MakeZip(const std::vector<std::pair<std::string, std::string>>& files, bool stored = false)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    // The extra reference keeps the buffer source alive through zip_close, which writes the
    // archive into it and frees the archive; the bytes are then read back from it.
    zip_source_keep(target);
    for (const auto& file : files) {
        // With freep 0 the source refers to the string's bytes without copying them, so the
        // strings must stay alive until zip_close, when libzip reads them.
        zip_source_t* data = zip_source_buffer(archive, file.second.data(), file.second.size(), 0);
        zip_int64_t index = zip_file_add(archive, file.first.c_str(), data, ZIP_FL_ENC_UTF_8);
        // A stored entry keeps its data bytes verbatim, which lets the damage test change one
        // known byte.
        if (stored)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    zip_close(archive);
    // After the close, the source holds the finished archive: it is reopened so its size can be
    // taken and its bytes copied out.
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

// Offset of the first central directory header.
size_t CentralDirectory(const std::vector<uint8_t>& zip)
{
    const uint8_t signature[] = {'P', 'K', 1, 2};
    // The bytes are the standard central directory header signature. When they are absent,
    // std::search returns zip.size(), which is why callers assert the offset is below it.
    return static_cast<size_t>(std::search(zip.begin(), zip.end(), signature, signature + 4) - zip.begin());
}

}  // namespace

TEST(XmlUnzip, FirstFileOfTheArchiveIsTheText)
{
    std::string first(5000, 'a');
    first += "<RegisterDescription/>";
    // The second entry checks that only the first one is returned.
    std::vector<uint8_t> zip = MakeZip({{"camera.xml", first}, {"other.xml", "<other/>"}});
    char* text = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(UnzipFirstFile(zip.data(), zip.size(), &text, &size));
    EXPECT_EQ(size, first.size());
    EXPECT_EQ(std::string(text, size), first);
    // These checks read 32 bytes past `size`, so they pass only when the returned buffer carries
    // at least that many zero bytes behind the text.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(text[size + i], 0);  // zero bytes behind the text
    free(text);
}

TEST(XmlUnzip, DamagedArchivesAreRefused)
{
    std::vector<uint8_t> zip = MakeZip({{"camera.xml", std::string(20000, 'x')}});
    char* text = nullptr;
    uint32_t size = 0;
    // Cutting the archive in half drops its end, where the central directory lies.
    std::vector<uint8_t> truncated(zip.begin(), zip.begin() + zip.size() / 2);
    EXPECT_FALSE(UnzipFirstFile(truncated.data(), truncated.size(), &text, &size));
    const char notZip[] = "<RegisterDescription/>";
    EXPECT_FALSE(UnzipFirstFile(notZip, sizeof(notZip), &text, &size));
    // MakeZip returns an empty vector for no files, so this passes a zero length.
    std::vector<uint8_t> empty = MakeZip({});
    EXPECT_FALSE(UnzipFirstFile(empty.data(), empty.size(), &text, &size));
    // A single check after all three calls shows that no refused call handed back a pointer.
    EXPECT_EQ(text, nullptr);
}

TEST(XmlUnzip, ClaimedSizeAboveTheLimitIsRefusedBeforeAllocating)
{
    std::vector<uint8_t> zip = MakeZip({{"camera.xml", "<x/>"}});
    // Patch the uncompressed size in the central directory to 4 GiB - 1.
    size_t central = CentralDirectory(zip);
    ASSERT_LT(central, zip.size());
    const uint32_t huge = 0xFFFFFFF0u;
    // Offset 24 in a central directory header is the entry's 32-bit uncompressed size.
    memcpy(&zip[central + 24], &huge, 4);
    char* text = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(UnzipFirstFile(zip.data(), zip.size(), &text, &size));
}

TEST(XmlUnzip, EntryThatDisagreesWithItsHeaderIsRefused)
{
    const std::string content = "<RegisterDescription>" + std::string(3000, 'y') + "</RegisterDescription>";
    struct Case {
        const char* what;
        bool stored;
        void (*damage)(std::vector<uint8_t>& zip, size_t dataAt);
    } cases[] = {
        // Stored data with one byte changed: only the checksum can tell.
        {"changed data byte", true, [](std::vector<uint8_t>& zip, size_t dataAt) { zip[dataAt + 1000] ^= 0x01; }},
        // The directory claims fewer bytes than the entry holds.
        {"smaller size in the directory, deflated", false,
         [](std::vector<uint8_t>& zip, size_t) {
             // 100 bytes against the 3043 the entry really inflates to.
             const uint32_t smaller = 100;
             memcpy(&zip[CentralDirectory(zip) + 24], &smaller, 4);
         }},
        {"smaller size in the directory, stored", true,
         [](std::vector<uint8_t>& zip, size_t) {
             const uint32_t smaller = 100;
             memcpy(&zip[CentralDirectory(zip) + 24], &smaller, 4);
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> zip = MakeZip({{"camera.xml", content}}, c.stored);
        ASSERT_LT(CentralDirectory(zip), zip.size()) << c.what;
        // Local header: 30 bytes, then the name and the extra field.
        uint16_t nameLength, extraLength;
        // Offsets 26 and 28 of the first local header (at byte 0) hold its name and extra-field
        // lengths. For example, the 10-byte "camera.xml" with no extra field puts the data at 40.
        memcpy(&nameLength, &zip[26], 2);
        memcpy(&extraLength, &zip[28], 2);
        size_t dataAt = 30u + nameLength + extraLength;

        char* text = nullptr;
        uint32_t size = 0;
        // The undamaged archive is checked first, so that a later refusal comes from the damage
        // alone.
        ASSERT_TRUE(UnzipFirstFile(zip.data(), zip.size(), &text, &size)) << c.what;  // the undamaged archive
        EXPECT_EQ(std::string(text, size), content);
        free(text);
        text = nullptr;

        // In the stored case, dataAt + 1000 lies inside the 3043 raw bytes, so the CRC-32 no
        // longer matches.
        c.damage(zip, dataAt);
        EXPECT_FALSE(UnzipFirstFile(zip.data(), zip.size(), &text, &size)) << c.what;
        EXPECT_EQ(text, nullptr) << c.what;
        // Freeing null does nothing when the refusal left `text` unset.
        free(text);
    }
}
