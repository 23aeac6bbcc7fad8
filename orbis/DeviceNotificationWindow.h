#pragma once
// The platform half of device notifications: the event source that watches every notification
// source and hands their broadcasts to deliverDeviceBroadcast. Used by DeviceNotifications.cpp
// only.

namespace Kelo::Orbis::DETAIL {

// Registers the event source under deviceNotificationSourceName(); false when it cannot be made.
bool openNotificationWindow();
void closeNotificationWindow();

} // namespace Kelo::Orbis::DETAIL
