#pragma once
// The USB descriptors of a simulated controller in each mode (USB 2.0 §9.6, HID 1.11 §6.2.1,
// DFU 1.1 §4.1.3 and §4.2).

#include "tools/vtr-device-sim/UnitConfig.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Kelo::DeviceSim {

// Interface numbers: run-time mode has the keyboard's HID interface and the DFU run-time
// interface; DFU mode has the DFU interface alone.
inline constexpr uint8_t kRunTimeHidInterface = 0;
inline constexpr uint8_t kRunTimeDfuInterface = 1;
inline constexpr uint8_t kDfuModeInterface = 0;

// String indices.
inline constexpr uint8_t kManufacturerString = 1;
inline constexpr uint8_t kProductString = 2;
inline constexpr uint8_t kSerialString = 3;
inline constexpr uint8_t kDfuInterfaceString = 4;

std::vector<uint8_t> deviceDescriptor(const UnitConfig& unit, bool dfuMode, uint16_t release);
std::vector<uint8_t> configurationDescriptor(const UnitConfig& unit, bool dfuMode);
// The keyboard's HID report descriptor (HID 1.11 §6.2.2), the boot keyboard's report of appendix
// B.1, which the HID descriptor in the run-time configuration announces.
inline constexpr uint8_t kHidReportDescriptorType = 0x22;
std::vector<uint8_t> hidReportDescriptor();
// String descriptor `index` (0: the language list); nothing for an unknown index.
std::optional<std::vector<uint8_t>> stringDescriptor(const UnitConfig& unit, uint8_t index);

} // namespace Kelo::DeviceSim
