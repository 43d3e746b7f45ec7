/*
 * Hands out handle numbers from one process-wide atomic counter that starts at 1.
 */
#include "U3vHandle.h"

#include <atomic>

U3V_HANDLE U3vNewHandle() {
    static std::atomic<U3V_HANDLE> next{1};
    return next.fetch_add(1);
}
