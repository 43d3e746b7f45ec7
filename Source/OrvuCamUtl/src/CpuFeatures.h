// Which instruction sets the running processor offers; asked once, then cached.
#ifndef ORVU_CPU_FEATURES_H
#define ORVU_CPU_FEATURES_H

namespace Orvu {

bool CpuHasAvx2();

}  // namespace Orvu

#endif
