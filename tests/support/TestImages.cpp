/*
 * TemporaryFolder makes a unique folder with mkdtemp and removes it with everything in it on
 * destruction. makeExt4Image fills a tree with an optional release file, runs mke2fs to turn it
 * into an ext4 image, and returns the image's bytes.
 */
#include "tests/support/TestImages.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace Kelo::TestSupport {

TemporaryFolder::TemporaryFolder()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "kelo-test-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place; if it fails, m_path stays empty and the destructor
  // removes nothing.
  if (mkdtemp(pattern.data()))
    m_path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code error;
  if (!m_path.empty())
    std::filesystem::remove_all(m_path, error);
}

std::vector<uint8_t> makeExt4Image(const std::filesystem::path& folder, const std::optional<std::string>& release,
                                   unsigned blocks, unsigned blockSize)
{
  // The counter gives each call its own tree and image names, so several images can share one
  // folder.
  static int serial = 0;
  const auto tree = folder / ("tree" + std::to_string(++serial));
  const auto image = folder / ("image" + std::to_string(serial) + ".ext4");
  std::filesystem::create_directories(tree / "etc");
  if (release)
    std::ofstream(tree / "etc" / "vtr-release") << *release;
  const std::string command = std::string(KELO_MKE2FS) + " -q -F -t ext4 -b " + std::to_string(blockSize) + " -d '" +
                              tree.string() + "' '" + image.string() + "' " + std::to_string(blocks) +
                              " >/dev/null 2>&1";
  // A nonzero exit from mke2fs gives an empty vector.
  if (std::system(command.c_str()) != 0)
    return {};
  std::ifstream file(image, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

} // namespace Kelo::TestSupport
