/*
 * Keeps an ASCII-lower-cased copy of the device interface path.
 */
#include "bridge2/USBDeviceOSHandle.h"

#include "orbis/AsciiText.h"

namespace Kelo::Bridge2 {

USBDeviceOSHandle::USBDeviceOSHandle(std::string_view path) : m_path(Orbis::asciiLower(path)) {}

} // namespace Kelo::Bridge2
