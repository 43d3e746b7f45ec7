// A loadable module with a thread-local variable: its block is the thread's dynamic TLS, allocated
// by the dynamic linker with malloc at the first use on a thread.
extern "C" __attribute__((visibility("default"))) void** DynamicTlsSlot()
{
    static thread_local void* slot;
    return &slot;
}
