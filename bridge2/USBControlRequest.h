#pragma once
// One USB control transfer as USBDevice::controlTransfer takes it (USB 2.0 §9.3 fields).

#include <cstdint>

namespace Kelo::Bridge2 {

struct USBControlRequest {
  uint8_t bmRequestType = 0; // bit 7 direction (1 = device to host), bits 5-6 type, bits 0-1 recipient
  uint8_t bRequest = 0;
  uint16_t wValue = 0;
  uint16_t wIndex = 0;
  uint16_t wLength = 0;
  void* data = nullptr;     // wLength bytes: OUT data, or room for the IN data; may be null
  uint32_t transferred = 0; // written by the call: IN bytes received
};

} // namespace Kelo::Bridge2
