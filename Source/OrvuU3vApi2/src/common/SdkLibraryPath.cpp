#include "SdkLibraryPath.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvu {

bool SdkLibraryPath(const char* libraryName, char* path, size_t size)
{
    // secure_getenv: a set-user-id program must not be steered into loading a library of the
    // caller's choice.
    const char* sdk = secure_getenv("ORVUCAMSDK");
    if (sdk == nullptr)
        sdk = kFixedSdkFolder;
    if (sdk[0] != '/')
        return false;
    size_t len = strlen(sdk);
    const char* slash = sdk[len - 1] == '/' ? "" : "/";
    int n = snprintf(path, size, "%s%slib/%s", sdk, slash, libraryName);
    return n > 0 && static_cast<size_t>(n) < size;
}

}  // namespace orvu
