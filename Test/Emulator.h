// What a test must know when its binary runs under a user-mode emulator: the 32-bit tests run
// under qemu-i386 on a kernel that cannot execute 32-bit programs, and CMake then defines
// ORVU_TESTS_UNDER_EMULATOR for the test programs (never for the libraries).
#pragma once

#include <gtest/gtest.h>

// A death test whose child needs a process of its own. Natively the child re-runs the binary
// ("threadsafe"). The emulator cannot exec a 32-bit program from the emulated one, so there the
// child is forked ("fast"): every CTest entry is already a process of its own, so the forked
// child starts from the same untouched state.
#ifdef ORVU_TESTS_UNDER_EMULATOR
#define USE_FRESH_PROCESS_DEATH_TESTS() GTEST_FLAG_SET(death_test_style, "fast")
#else
#define USE_FRESH_PROCESS_DEATH_TESTS() GTEST_FLAG_SET(death_test_style, "threadsafe")
#endif

// A test whose signal handler returns while other threads run. qemu-i386's threads share one
// descriptor table, so the return from a handler reloads the thread pointer of the newest
// thread: the interrupted thread goes on with another thread's thread-local data (its next
// pthread_join then fails with EDEADLK). Such a test runs natively only.
#ifdef ORVU_TESTS_UNDER_EMULATOR
#define SKIP_IF_HANDLER_RETURN_IS_EMULATED() \
    GTEST_SKIP() << "qemu-i386 gives a thread another thread's TLS after a signal handler returns"
#else
#define SKIP_IF_HANDLER_RETURN_IS_EMULATED() (void)0
#endif
