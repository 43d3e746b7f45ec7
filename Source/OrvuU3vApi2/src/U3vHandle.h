// Handles of open devices, streams and events. Every open takes a number that no earlier
// open of this process has had: an application may still hold the handle of a camera that
// was unplugged, and that handle must never name a later open (an object address, once
// freed, could come back).
#pragma once

#include "U3vApi.h"

// A handle value not given out before; never 0.
U3V_HANDLE U3vNewHandle();
