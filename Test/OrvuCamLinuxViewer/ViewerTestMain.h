// The main of a viewer test program: QTEST_MAIN, with the variables the tests set given
// their place in the environment before Qt Test starts its watchdog thread, and a process
// whose leak check runs once Qt's passing threads have ended.
#pragma once

#include <QTest>

#include "TestSdk.h"

// Qt's threads (Qt Test's watchdog, a file dialog's folder reader, the display thread) are
// detached: QThread::wait() returns when run() is over, while the thread itself is still on
// its way out. The sanitizer's leak check stops and scans every thread, and is not to meet
// one on its way out, whether the machine is idle or busy. So the process waits until those
// threads are gone and, in a sanitizer build, runs the leak check then, before exit tears down
// the threads that stay for the life of the process (Qt's D-Bus connection, ThreadSanitizer's
// own). Returns `status`, or 1 with the names of the threads on stderr when they did not end
// within a minute.
int EndTestProcess(int status);

#define VIEWER_TEST_MAIN(TestObject) \
    [[maybe_unused]] static const bool g_environmentReserved = (ReserveTestEnvironment(), true); \
    int main(int argc, char* argv[]) \
    { \
        return EndTestProcess([&] { QTEST_MAIN_IMPL(TestObject) }()); \
    }
