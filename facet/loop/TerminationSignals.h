#pragma once
// SIGTERM, SIGHUP and SIGINT end a Facet program the way closing its window does: the loop ends
// and the module's shutdown runs (a worker stopped at a safe point, devices let go), instead of
// the process dying in the middle of whatever it was doing.

namespace Kelo::Facet::DETAIL {

// Blocks the three signals in the calling thread, and so in every thread it starts afterwards,
// and watches them through a descriptor the loop polls; the first that arrives asks the current
// application to end its loop without the quit question. False when they cannot be watched
// (they then keep their default action).
bool watchTerminationSignals();
// The signal that ended the loop, 0 when none did.
int terminationSignal();

} // namespace Kelo::Facet::DETAIL
