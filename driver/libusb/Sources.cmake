# The libusb transport: real USB devices through libusb-1.0, hotplug through libudev. Included by
# driver/CMakeLists.txt.
pkg_check_modules(KELO_LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)
pkg_check_modules(KELO_LIBUDEV REQUIRED IMPORTED_TARGET libudev)
target_sources(Driver PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DfuTransferLimit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibusbClaim.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibusbContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibusbDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibusbErrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibusbTransport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibusbWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UdevMonitor.cpp
)
target_link_libraries(Driver PRIVATE PkgConfig::KELO_LIBUSB PkgConfig::KELO_LIBUDEV)
