// Scheduling of the library's own service threads.
#pragma once

namespace orvu {

// Asks for real-time round-robin scheduling at `priority` for the calling thread; a refusal is
// retried once at priority 1 and then ignored (the thread keeps the normal policy).
void SetOwnRoundRobinPriority(int priority);

}  // namespace orvu
