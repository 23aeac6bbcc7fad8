// vtr-usbfs-probe: asks the guest kernel's usbfs which control transfer lengths it carries, the
// synchronous way (USBDEVFS_CONTROL) and the way libusb submits them (USBDEVFS_SUBMITURB), with a
// harmless GET_DESCRIPTOR of the configuration whose wLength is one page and two pages. Prints
// one line per attempt: "<way> <wLength>: ok <bytes>" or "<way> <wLength>: error <errno name>".

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

// A standard device-to-host request addressed to the device: the direction bit is set, and the
// type and recipient bits are zero.
constexpr uint8_t kGetDescriptorIn = 0x80;
constexpr uint8_t kGetDescriptor = 6;
// wValue carries the descriptor type in its high byte and the index in its low byte, so 0x0200
// asks for configuration descriptor 0.
constexpr uint16_t kConfigurationDescriptor = 0x0200;

// Short names for the errno values the probe expects, so the output can be matched as text. Any
// other value falls back to strerror's message.
const char* errorName(int error)
{
  switch (error) {
  case EINVAL: return "EINVAL";
  case ENOMEM: return "ENOMEM";
  case EPIPE: return "EPIPE";
  case ETIMEDOUT: return "ETIMEDOUT";
  case ENODEV: return "ENODEV";
  case EOVERFLOW: return "EOVERFLOW";
  default: return strerror(error);
  }
}

void synchronous(int fd, uint16_t length)
{
  std::vector<unsigned char> buffer(length);
  usbdevfs_ctrltransfer transfer{};
  transfer.bRequestType = kGetDescriptorIn;
  transfer.bRequest = kGetDescriptor;
  transfer.wValue = kConfigurationDescriptor;
  transfer.wLength = length;
  transfer.timeout = 1000;
  transfer.data = buffer.data();
  // On success USBDEVFS_CONTROL returns the number of bytes transferred, and that count is printed
  // after "ok".
  const int result = ioctl(fd, USBDEVFS_CONTROL, &transfer);
  if (result < 0)
    std::printf("control %u: error %s\n", length, errorName(errno));
  else
    std::printf("control %u: ok %d\n", length, result);
}

void submitted(int fd, uint16_t length)
{
  // A control URB's buffer holds the 8-byte setup packet followed by the data stage, so 4097 needs
  // 4105 bytes.
  std::vector<unsigned char> buffer(8 + length);
  // This is the same request as the synchronous one, written out little-endian: wValue 0x0200 as 0
  // then 2, wIndex 0, and wLength low byte first, so 4097 becomes 0x01 then 0x10.
  const unsigned char setup[8] = {kGetDescriptorIn,
                                  kGetDescriptor,
                                  0,
                                  2,
                                  0,
                                  0,
                                  static_cast<unsigned char>(length),
                                  static_cast<unsigned char>(length >> 8)};
  std::memcpy(buffer.data(), setup, sizeof setup);
  usbdevfs_urb urb{};
  urb.type = USBDEVFS_URB_TYPE_CONTROL;
  urb.endpoint = 0;
  urb.buffer = buffer.data();
  urb.buffer_length = static_cast<int>(buffer.size());
  if (ioctl(fd, USBDEVFS_SUBMITURB, &urb) < 0) {
    std::printf("urb %u: error %s\n", length, errorName(errno));
    return;
  }
  // A non-blocking reap is tried up to 20 times, with up to 100 ms of poll between tries, so the
  // probe waits about two seconds.
  for (int attempt = 0; attempt < 20; ++attempt) {
    usbdevfs_urb* done = nullptr;
    if (ioctl(fd, USBDEVFS_REAPURBNDELAY, &done) == 0) {
      // status holds a negative errno, so it is negated for errorName.
      if (done->status < 0)
        std::printf("urb %u: error %s\n", length, errorName(-done->status));
      else
        std::printf("urb %u: ok %d\n", length, done->actual_length);
      return;
    }
    pollfd ready{fd, POLLOUT, 0};
    poll(&ready, 1, 100);
  }
  // The URB and its buffer are locals that end with this function, so the kernel is asked to
  // cancel the unanswered transfer first.
  ioctl(fd, USBDEVFS_DISCARDURB, &urb);
  std::printf("urb %u: no answer\n", length);
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: vtr-usbfs-probe /dev/bus/usb/BBB/DDD\n");
    // 64 is sysexits' EX_USAGE for a bad command line.
    return 64;
  }
  const int fd = open(argv[1], O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "vtr-usbfs-probe: %s: %s\n", argv[1], strerror(errno));
    return 1;
  }
  // The lengths are one page, one byte past a page, and two pages. Each length is tried
  // synchronously and then as a URB.
  for (uint16_t length : {4096, 4097, 8192}) {
    synchronous(fd, length);
    submitted(fd, length);
  }
  close(fd);
  return 0;
}
