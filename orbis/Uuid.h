#pragma once
#include <string>

namespace Kelo::Orbis {
// A fresh random (version 4) UUID in its 36-character lower-case form.
std::string randomUuid();
} // namespace Kelo::Orbis
