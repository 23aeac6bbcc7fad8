#pragma once
// A private temporary folder, and small ext4 images made at test time with mke2fs as the payload
// build makes the real one.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Kelo::TestSupport {

// A fresh private folder under the system's temporary folder, removed by the destructor.
class TemporaryFolder {
public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& path() const { return m_path; }

private:
  std::filesystem::path m_path;
};

// An image of `blocks` blocks of `blockSize` bytes whose release file holds `release` (no file
// when it is empty). Empty on failure.
std::vector<uint8_t> makeExt4Image(const std::filesystem::path& folder, const std::optional<std::string>& release,
                                   unsigned blocks = 256, unsigned blockSize = 1024);

} // namespace Kelo::TestSupport
