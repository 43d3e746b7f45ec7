// libFuzzer target: LoadRWH on arbitrary file contents. Each input becomes an in-memory file;
// the loader must refuse or read it without touching memory it does not own.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include "OrvuCamUtl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fd = memfd_create("rwh", 0);
    if (fd < 0) return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    char path[64];
    snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);

    // Header only.
    uint32_t format = 0, width = 0, height = 0, lineBytes = 0;
    CAM_API_STATUS headerStatus = LoadRWH(path, nullptr, &format, &width, &height, &lineBytes);

    // The library allocates.
    void* allocated = nullptr;
    CAM_API_STATUS status = LoadRWH(path, &allocated, nullptr, nullptr, nullptr, nullptr);
    if (status == CAM_API_STS_SUCCESS) {
        if (allocated == nullptr) abort();
        free(allocated);
    } else if (allocated != nullptr) {
        abort();  // a failed load must not hand out a buffer
    }

    // The caller allocates exactly what the header asks for, as a caller would.
    if (headerStatus == CAM_API_STS_SUCCESS) {
        const uint64_t want = static_cast<uint64_t>(lineBytes) * height;
        if (want <= (1u << 20)) {
            void* mine = malloc(want ? want : 1);
            void* pMine = mine;
            LoadRWH(path, &pMine, nullptr, nullptr, nullptr, nullptr);
            if (pMine != mine) abort();
            free(mine);
        }
    }
    close(fd);
    return 0;
}
