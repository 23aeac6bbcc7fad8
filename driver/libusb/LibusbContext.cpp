#include "driver/libusb/LibusbContext.h"

#include <libusb.h>

namespace Kelo::Driver {

std::shared_ptr<LibusbContext> LibusbContext::create()
{
  libusb_context* context = nullptr;
  if (libusb_init(&context) != LIBUSB_SUCCESS || !context)
    return nullptr;
  return std::shared_ptr<LibusbContext>(new LibusbContext(context));
}

LibusbContext::LibusbContext(libusb_context* context) : m_context(context) {}

LibusbContext::~LibusbContext()
{
  m_stop = true;
  libusb_interrupt_event_handler(m_context);
  if (m_events.joinable())
    m_events.join();
  libusb_exit(m_context);
}

void LibusbContext::startEvents()
{
  std::lock_guard lock(m_mutex);
  if (!m_events.joinable())
    m_events = std::thread([this] { run(); });
}

void LibusbContext::run()
{
  // A bounded wait per turn, so that a stop that races with the interrupt is seen within it.
  while (!m_stop) {
    timeval turn{0, 200000};
    libusb_handle_events_timeout_completed(m_context, &turn, nullptr);
  }
}

} // namespace Kelo::Driver
