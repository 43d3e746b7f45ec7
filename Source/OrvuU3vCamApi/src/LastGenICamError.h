// The last GenICam exception caught anywhere in the library; UC_Misc_GetLastGenICamError
// hands out its texts.
#pragma once

#include "GenApi/GenICam.h"

void SetLastGenICamError(const GenICam::GenericException& e);
