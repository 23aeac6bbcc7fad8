// The window program's command line: --help and --version answer on standard output and end the
// program with 0; anything else ends it with 64 and a line on standard error; no option opens
// the window.
#include "app/UpdaterCommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Kelo;

namespace {

std::string contents(std::FILE* file)
{
  std::rewind(file);
  std::string text;
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, file))
    text.append(buffer, n);
  return text;
}

} // namespace

TEST(UpdaterCommandLine, AnswersHelpAndVersionAndRefusesTheRest)
{
  const struct {
    std::vector<std::string> arguments;
    std::optional<int> status;
    const char* out; // expected in standard output ("" when it must stay empty)
    const char* err; // expected in standard error ("" when it must stay empty)
  } cases[] = {
      {{}, std::nullopt, "", ""},
      {{"--help"}, 0, "Usage: vtr-updater [--help | --version]", ""},
      {{"-h"}, 0, "--version  show the program's version", ""},
      {{"--version"}, 0, "(carries firmware 1.8.7)", ""},
      {{"--verbose"}, kUpdaterUsageStatus, "", "'--verbose' is not an option of this program"},
      {{"somefile"}, kUpdaterUsageStatus, "", "'somefile' is not an option"},
      {{"--help", "--version"}, kUpdaterUsageStatus, "", "takes at most one option"},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv{const_cast<char*>("vtr-updater")};
    for (const std::string& argument : c.arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(err, nullptr);
    const std::string name = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(answerCommandLine(int(argv.size()), argv.data(), out, err), c.status) << name;
    const std::string outText = contents(out);
    const std::string errText = contents(err);
    if (*c.out == '\0') {
      EXPECT_EQ(outText, "") << name;
    } else {
      EXPECT_NE(outText.find(c.out), std::string::npos) << name << ": " << outText;
    }
    if (*c.err == '\0') {
      EXPECT_EQ(errText, "") << name;
    } else {
      EXPECT_NE(errText.find(c.err), std::string::npos) << name << ": " << errText;
    }
    std::fclose(out);
    std::fclose(err);
  }
}
