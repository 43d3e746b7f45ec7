// The main of a viewer test program: QTEST_MAIN, with the variables the tests set given
// their place in the environment before Qt Test starts its watchdog thread.
#pragma once

#include <QTest>

#include "TestSdk.h"

#define VIEWER_TEST_MAIN(TestObject) \
    [[maybe_unused]] static const bool g_environmentReserved = (ReserveTestEnvironment(), true); \
    QTEST_MAIN(TestObject)
