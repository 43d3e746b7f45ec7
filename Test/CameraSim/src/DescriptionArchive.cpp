/*
 * Builds the ZIP in a growable in-memory libzip buffer source, adds the text as one entry, and
 * closes the archive so the source holds the finished bytes. It then reopens that same source and
 * copies the bytes into the vector. Each failure path frees what was made so far and returns an
 * empty vector.
 */
#include "DescriptionArchive.h"

#include <zip.h>

#include <cstdio>

namespace camsim {

std::vector<uint8_t> zipDescription(const std::string& name, const std::string& text) {
    std::vector<uint8_t> out;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* archive = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!archive) {
        zip_error_fini(&error);
        return out;
    }
    zip_t* za = zip_open_from_source(archive, ZIP_TRUNCATE, &error);
    if (!za) {
        zip_source_free(archive);
        zip_error_fini(&error);
        return out;
    }
    // The extra reference is what the final zip_source_free drops once the bytes have been read.
    zip_source_keep(archive);  // survives zip_close so we can read the bytes back
    // With freep 0, libzip does not take the text over. The text is read while zip_close writes
    // the archive, which happens before this function returns.
    zip_source_t* file = zip_source_buffer(za, text.data(), text.size(), 0);
    bool ok = file && zip_file_add(za, name.c_str(), file, ZIP_FL_ENC_UTF_8) >= 0;
    if (!ok) {
        if (file) zip_source_free(file);
        zip_discard(za);
        zip_source_free(archive);
        zip_error_fini(&error);
        return out;
    }
    if (zip_close(za) < 0) {
        zip_discard(za);
        zip_source_free(archive);
        zip_error_fini(&error);
        return out;
    }
    if (zip_source_open(archive) == 0) {
        if (zip_source_seek(archive, 0, SEEK_END) == 0) {
            zip_int64_t size = zip_source_tell(archive);
            if (size > 0 && zip_source_seek(archive, 0, SEEK_SET) == 0) {
                out.resize(size_t(size));
                // A short read clears the output, so a partial archive is never returned.
                if (zip_source_read(archive, out.data(), zip_uint64_t(size)) != size) out.clear();
            }
        }
        zip_source_close(archive);
    }
    zip_source_free(archive);
    zip_error_fini(&error);
    return out;
}

}  // namespace camsim
