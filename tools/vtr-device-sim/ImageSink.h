#pragma once
// Where a simulated controller puts the image it receives, and the check it runs on it after the
// last block.

#include "driver/Dfu.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace Kelo::DeviceSim {

struct tImageCheck {
  Driver::Dfu::eStatus status = Driver::Dfu::eStatus::eOk; // eOk, or why the image was refused
  uint16_t release = 0;                                    // from the release file, when eOk
  std::string reason;                                      // for the log, when refused
};

class IImageSink {
public:
  virtual ~IImageSink() = default;
  // A new download starts: forget what an earlier one wrote.
  virtual bool begin() = 0;
  virtual bool write(uint64_t offset, std::span<const uint8_t> bytes) = 0;
  // Checks the `size` bytes received.
  virtual tImageCheck check(uint64_t size) = 0;
};

// Keeps the image in a file: the given path, or an unnamed temporary file when the path is empty.
class FileImageSink : public IImageSink {
public:
  explicit FileImageSink(std::filesystem::path path);
  ~FileImageSink() override;
  FileImageSink(const FileImageSink&) = delete;
  FileImageSink& operator=(const FileImageSink&) = delete;

  bool begin() override;
  bool write(uint64_t offset, std::span<const uint8_t> bytes) override;
  tImageCheck check(uint64_t size) override;

private:
  std::filesystem::path m_path;
  int m_fd = -1;
};

// The checks of a received image: the ext4 magic, the size against the superblock's block count
// and block size, and the release file inside it (read with libext2fs). `file` names the image.
tImageCheck checkImage(const std::string& file, uint64_t size);

} // namespace Kelo::DeviceSim
