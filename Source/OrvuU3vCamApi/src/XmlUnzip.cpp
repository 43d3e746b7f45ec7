#include "XmlUnzip.h"

#include <zip.h>

#include <cstdlib>

bool UnzipFirstFile(const void* pData, size_t size, char** ppText, uint32_t* puiSize)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(pData, size, 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return false;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(source);
        return false;
    }
    bool ok = false;
    char* text = nullptr;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_get_num_entries(archive, 0) > 0 && zip_stat_index(archive, 0, 0, &st) == 0 &&
        (st.valid & ZIP_STAT_SIZE) != 0 && st.size <= kMaxDescriptionBytes) {
        text = static_cast<char*>(calloc(st.size + 32, 1));
        zip_file_t* file = text != nullptr ? zip_fopen_index(archive, 0, 0) : nullptr;
        if (file != nullptr) {
            // Read on to the end of the entry: only there does libzip check the checksum,
            // and only there does an entry longer than its directory size show.
            zip_uint64_t done = 0;
            bool failed = false;
            char beyond;
            for (;;) {
                bool inside = done < st.size;
                zip_int64_t n = zip_fread(file, inside ? text + done : &beyond, inside ? st.size - done : 1);
                if (n <= 0) {
                    failed = n < 0;
                    break;
                }
                done += static_cast<zip_uint64_t>(n);
                if (done > st.size) {
                    failed = true;
                    break;
                }
            }
            // A stream that ends early, runs long or fails its checksum is as bad as a
            // missing one.
            ok = zip_fclose(file) == 0 && !failed && done == st.size;
        }
    }
    zip_discard(archive);
    if (!ok) {
        free(text);
        return false;
    }
    *ppText = text;
    *puiSize = static_cast<uint32_t>(st.size);
    return true;
}
