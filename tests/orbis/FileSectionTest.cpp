// A large resource mapped from a program's file on disk is byte for byte the one the program
// finds in itself; files that are not what they claim give nothing instead of a bad read.
#include "orbis/FileSection.h"
#include "orbis/Resources.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace Kelo::Orbis;

namespace {

std::filesystem::path ownFile()
{
  return moduleFilePath(programModule());
}

std::vector<char> readFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(FileSection, TheLargeResourceMappedFromTheFileIsTheEmbeddedOne)
{
  EXPECT_EQ(largeResourceSection("fwpl", "Payload"), ".kelo.large.FWPL.PAYLOAD");
  const auto embedded = findResource(programModule(), "FWPL", "payload");
  ASSERT_TRUE(embedded.has_value());
  const auto mapped = MappedFileSection::map(ownFile(), largeResourceSection("FWPL", "payload"));
  ASSERT_TRUE(mapped.has_value());
  ASSERT_EQ(mapped->bytes().size(), embedded->size());
  EXPECT_TRUE(std::equal(mapped->bytes().begin(), mapped->bytes().end(), embedded->begin()));
  // The section is the resource's own: it lies apart from the bytes the program runs with.
  EXPECT_NE(mapped->bytes().data(), embedded->data());
}

TEST(FileSection, MissingOrBrokenFilesGiveNothing)
{
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kelo-file-section-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::vector<char> program = readFile(ownFile());
  ASSERT_GT(program.size(), 4096u);
  const auto write = [&](const std::string& name, const std::vector<char>& bytes) {
    std::ofstream(folder / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return folder / name;
  };
  std::vector<char> notElf = program;
  notElf[1] = 'X';
  std::vector<char> headerOnly(program.begin(), program.begin() + 64);
  // The section table cut off: its offset now points past the end of the file.
  std::vector<char> truncated(program.begin(), program.begin() + std::ptrdiff_t(program.size() / 2));
  const struct {
    const char* what;
    std::filesystem::path path;
    std::string section;
  } cases[] = {
      {"no such file", folder / "missing", largeResourceSection("FWPL", "payload")},
      {"a folder", folder, largeResourceSection("FWPL", "payload")},
      {"no such section", ownFile(), largeResourceSection("FWPL", "other")},
      {"not ELF", write("not-elf", notElf), largeResourceSection("FWPL", "payload")},
      {"header only", write("header-only", headerOnly), largeResourceSection("FWPL", "payload")},
      {"truncated", write("truncated", truncated), largeResourceSection("FWPL", "payload")},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(MappedFileSection::map(c.path, c.section).has_value()) << c.what;
  std::filesystem::remove_all(folder);
}
