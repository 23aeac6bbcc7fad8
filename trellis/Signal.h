#pragma once
// Signals that hand an event to application code. Slots run in the order they were connected;
// emitting calls them without holding the signal's lock, so a slot may connect or disconnect
// slots of the same signal. A connection can be kept to disconnect later.

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

namespace Kelo::Trellis {

template <typename... Args> using Signal = boost::signals2::signal<void(Args...)>;
using SignalConnection = boost::signals2::connection;
using ScopedSignalConnection = boost::signals2::scoped_connection;

} // namespace Kelo::Trellis
