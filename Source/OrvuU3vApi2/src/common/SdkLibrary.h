// A library of the layer below, loaded at run time from the SDK folder (SdkLibraryPath), whose
// entry points are bound into the loading library's own typed function pointers.
#pragma once

#include <cstddef>

namespace orvu {

class SdkLibrary {
public:
    // One entry point: its exported name, the address of the function pointer that receives
    // it, and whether the library is unusable without it.
    struct EntryPoint {
        const char* name;
        void* pointer;
        bool required;
    };
    // Writes one line to the loading library's debug log (which may be off).
    using DebugLine = void (*)(const char* text);

    // fileName: the file under lib/; logName: how the log lines name it.
    template <size_t N>
    constexpr SdkLibrary(const char* fileName, const char* logName, const EntryPoint (&entryPoints)[N],
                         DebugLine debugLine)
        : m_fileName(fileName), m_logName(logName), m_entryPoints(entryPoints), m_count(N), m_debugLine(debugLine)
    {
    }
    SdkLibrary(const SdkLibrary&) = delete;
    SdkLibrary& operator=(const SdkLibrary&) = delete;

    // Loads the file and binds every entry point; a missing file, a load error or a missing
    // required entry point leaves nothing loaded and every pointer null. A second load keeps
    // the first (no second reference to leak).
    void Load();
    // Clears the pointers first, so that a forwarder racing the unload finds nothing to call,
    // then unloads. Nothing happens without a loaded library.
    void Free();
    bool IsLoaded() const { return m_handle != nullptr; }

private:
    // Binds every pointer from `handle` (all null for none); false when a required one is missing.
    bool SetPointers(void* handle);

    const char* m_fileName;
    const char* m_logName;
    const EntryPoint* m_entryPoints;
    size_t m_count;
    DebugLine m_debugLine;
    void* m_handle = nullptr;
};

}  // namespace orvu
