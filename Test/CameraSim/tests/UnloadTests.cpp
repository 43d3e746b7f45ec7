// The simulator as a library that is loaded and unloaded again, the way a host that
// loads its USB layer at run time uses it. This program does not link libusb itself, so
// dlclose really unmaps the simulator.
#include <dlfcn.h>
#include <libusb-1.0/libusb.h>

#include <gtest/gtest.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();  // the sanitizer's own heap
#else
#include <malloc.h>
#endif

namespace {

size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;  // large blocks are mapped on their own
#endif
}

// One load of the simulator: a context that lists the cameras, then everything undone.
// Returns the heap in use while the bus existed, or 0 when a step failed.
size_t loadUseUnload() {
    void* lib = dlopen(CAMSIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        ADD_FAILURE() << dlerror();
        return 0;
    }
    auto init = reinterpret_cast<decltype(&libusb_init)>(dlsym(lib, "libusb_init"));
    auto exit = reinterpret_cast<decltype(&libusb_exit)>(dlsym(lib, "libusb_exit"));
    auto list = reinterpret_cast<decltype(&libusb_get_device_list)>(dlsym(lib, "libusb_get_device_list"));
    auto freeList = reinterpret_cast<decltype(&libusb_free_device_list)>(dlsym(lib, "libusb_free_device_list"));
    size_t inUse = 0;
    libusb_context* ctx = nullptr;
    if (init && exit && list && freeList && init(&ctx) == 0) {
        libusb_device** devs = nullptr;
        if (list(ctx, &devs) > 0) inUse = heapInUse();
        freeList(devs, 1);
        exit(ctx);
    }
    EXPECT_EQ(dlclose(lib), 0);
    EXPECT_EQ(dlopen(CAMSIM_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the simulator stayed loaded";
    return inUse;
}

TEST(CameraSimUnload, EachUnloadFreesTheSimulatedBus) {
    ASSERT_NE(loadUseUnload(), 0u);  // the first load also sets up the loader's own records
    const size_t before = heapInUse();
    const size_t loaded = loadUseUnload();
    ASSERT_GT(loaded, before);
    const size_t busSize = loaded - before;
    for (int i = 0; i < 3; ++i) ASSERT_NE(loadUseUnload(), 0u);
    const size_t after = heapInUse();
    // Four loads later the heap holds less than one bus: nothing of it outlives its library.
    EXPECT_LT(after, before + busSize) << "bus of " << busSize << " bytes, heap grew by "
                                       << (after > before ? after - before : 0);
}

}  // namespace
