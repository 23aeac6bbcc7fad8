// The dialog's type list made from file types, and the extension rule of saving.
#include "facet/filedialog/FileTypeFilters.h"

#include <gtest/gtest.h>

namespace Kelo::Facet::DETAIL {
namespace {

using Orbis::tFileTypeDescription;

// The label is the type name followed by its kept patterns in parentheses, and the globs are those
// patterns split at ';'. "*.*" is shown and selected as "*". When no pattern is kept, the label is
// the bare name and the glob list is empty.
TEST(FileTypeFiltersTest, EachTypeShowsItsNameAndExtensionsAndSelectsTheirGlobs)
{
  struct {
    tFileTypeDescription type;
    tFileDialogFilter filter;
  } const cases[] = {
      {{"WAV Files", "*.wav;*.WAV"}, {"WAV Files (*.wav;*.WAV)", {"*.wav", "*.WAV"}}},
      {{"MIDI Files", "*.mid;*.midi;*.MID;*.MIDI"},
       {"MIDI Files (*.mid;*.midi;*.MID;*.MIDI)", {"*.mid", "*.midi", "*.MID", "*.MIDI"}}},
      {{"Executable Files", "*.AppImage;*.run;*.sh"},
       {"Executable Files (*.AppImage;*.run;*.sh)", {"*.AppImage", "*.run", "*.sh"}}},
      // Every name, also names without a dot.
      {{"All Files", "*"}, {"All Files (*)", {"*"}}},
      {{"All Files", "*.*"}, {"All Files (*)", {"*"}}},
      // Spaces around patterns and empty pieces are passed over, other forms are not extensions.
      {{"Logs", " *.log ;;readme;*."}, {"Logs (*.log)", {"*.log"}}},
      {{"Nothing", ""}, {"Nothing", {}}},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE names the case, so a failure shows which type produced it.
    SCOPED_TRACE(c.type.name + " " + c.type.patterns);
    EXPECT_EQ(fileTypeFilter(c.type), c.filter);
  }
}

TEST(FileTypeFiltersTest, TypesWithoutAPatternAreLeftOutAndTheRestKeepTheirTypeIndex)
{
  std::vector<size_t> typeOfFilter;
  // "readme" is not a pattern, so "Broken" gets no filter. typeOfFilter maps each remaining filter
  // back to its type's index: filter 0 to type 0, filter 1 to type 2.
  const auto filters =
      fileTypeFilters({{"All Files", "*"}, {"Broken", "readme"}, {"WAV Files", "*.wav"}}, typeOfFilter);
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[1].label, "WAV Files (*.wav)");
  EXPECT_EQ(typeOfFilter, (std::vector<size_t>{0, 2}));
}

TEST(FileTypeFiltersTest, ASavedNameWithoutAnExtensionGetsTheTypesFirstOne)
{
  const tFileTypeDescription wav{"WAV Files", "*.wav;*.WAV"};
  const tFileTypeDescription all{"All Files", "*"};
  // The first pattern, "*", has no extension, so the extension comes from the next one, "*.wav".
  // The case with this type is expected to add ".wav".
  const tFileTypeDescription mixed{"Anything, WAV first", "*;*.wav"};
  struct {
    std::string path;
    tFileTypeDescription type;
    std::string saved;
  } const cases[] = {
      {"/home/user/take", wav, "/home/user/take.wav"},
      {"/home/user/take.WAV", wav, "/home/user/take.WAV"},
      {"/home/user/take.txt", wav, "/home/user/take.txt"},
      {"/home/user.d/take", wav, "/home/user.d/take.wav"}, // a dot in a folder is no extension
      {"/home/user/take", all, "/home/user/take"},
      {"/home/user/take", mixed, "/home/user/take.wav"},
      {"/home/user/", wav, "/home/user/"},
      {"take", wav, "take.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " as " + c.type.name);
    EXPECT_EQ(withTypeExtension(c.path, c.type), c.saved);
  }
}

} // namespace
} // namespace Kelo::Facet::DETAIL
