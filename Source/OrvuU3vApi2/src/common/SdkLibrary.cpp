#include "SdkLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "SdkLibraryPath.h"

namespace orvu {

// The pointers are written as bytes: dlsym's object address and a function pointer share one
// representation on this platform, and the bytes need no cast between the two kinds.
static_assert(sizeof(void*) == sizeof(void (*)()), "function pointers must be the size of object pointers");

void SdkLibrary::Load()
{
    if (m_handle != nullptr)
        return;
    char path[4096];
    char line[256];
    struct stat st;
    if (!SdkLibraryPath(m_fileName, path, sizeof path) || stat(path, &st) != 0) {
        snprintf(line, sizeof line, "  %s not exist.", m_logName);
        m_debugLine(line);
        return;
    }
    void* handle = dlopen(path, RTLD_LAZY);
    if (handle == nullptr) {
        const char* error = dlerror();
        snprintf(line, sizeof line, "  %s load error. ", m_logName);
        m_debugLine(line);
        m_debugLine(error != nullptr ? error : "");
        return;
    }
    m_handle = handle;
    if (!SetPointers(handle))
        Free();
}

void SdkLibrary::Free()
{
    if (m_handle == nullptr)
        return;
    SetPointers(nullptr);
    dlclose(m_handle);
    m_handle = nullptr;
}

bool SdkLibrary::SetPointers(void* handle)
{
    bool complete = true;
    for (size_t i = 0; i < m_count; ++i) {
        void* address = handle != nullptr ? dlsym(handle, m_entryPoints[i].name) : nullptr;
        memcpy(m_entryPoints[i].pointer, &address, sizeof address);
        if (address == nullptr && m_entryPoints[i].required)
            complete = false;
    }
    return complete;
}

}  // namespace orvu
