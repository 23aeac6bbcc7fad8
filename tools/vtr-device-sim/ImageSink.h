#pragma once
// Where a simulated controller puts the image it receives, and the check it runs on it after the
// last block.

#include "driver/Dfu.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>

namespace Kelo::DeviceSim {

struct tImageCheck {
  Driver::Dfu::eStatus status = Driver::Dfu::eStatus::eOk; // eOk, or why the image was refused
  uint16_t release = 0;                                    // from the release file, when eOk
  std::string reason;                                      // for the log, when refused
  std::string note;                                        // for the log: the image was not kept
};

class IImageSink {
public:
  virtual ~IImageSink() = default;
  // A new download starts: forget what an earlier one wrote.
  virtual bool begin() = 0;
  virtual bool write(uint64_t offset, std::span<const uint8_t> bytes) = 0;
  // Why the last begin() or write() failed, once: empty when none did since the last call.
  virtual std::string takeFailure() { return {}; }
  // Checks the `size` bytes received. May take long (hundreds of milliseconds for a full image),
  // so the controller calls it off its serving thread; the sink may let go of the image after it.
  virtual tImageCheck check(uint64_t size) = 0;
};

// Keeps the image in an unnamed temporary file while it arrives and lets go of it once checked,
// so a simulator that receives many images holds none of them. With a path, the checked image is
// then linked into place there: never through a symbolic link, and never over a file this sink
// did not put there itself.
class FileImageSink : public IImageSink {
public:
  explicit FileImageSink(std::filesystem::path path);
  ~FileImageSink() override;
  FileImageSink(const FileImageSink&) = delete;
  FileImageSink& operator=(const FileImageSink&) = delete;

  // begin() waits for a check still running on another thread: the image is the check's until
  // it ends.
  bool begin() override;
  bool write(uint64_t offset, std::span<const uint8_t> bytes) override;
  std::string takeFailure() override;
  tImageCheck check(uint64_t size) override;

private:
  // Links the open temporary file into place at m_path; false with a reason.
  bool publish(std::string& reason);
  void release();

  const std::filesystem::path m_path;
  std::mutex m_mutex; // guards everything below
  int m_fd = -1;
  std::string m_failure;
  // The file this sink last put at m_path (device and inode): the only one it may replace.
  dev_t m_publishedDevice = 0;
  ino_t m_publishedInode = 0;
};

// The checks of a received image: the ext4 magic, the size against the superblock's block count
// and block size, and the release file inside it (read with libext2fs). `file` names the image.
tImageCheck checkImage(const std::string& file, uint64_t size);

} // namespace Kelo::DeviceSim
