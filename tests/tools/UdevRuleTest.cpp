// Where the udev rule is found (a local copy before the package's) and the advice that follows:
// what is left when it is installed, the file to install when it is not.
#include "driver/UdevRule.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

using namespace Kelo::Driver;

TEST(UdevRule, TheLocalCopyComesFirstThenThePackagesThenNone)
{
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("kelo-udev-rule-" + std::to_string(::getpid()));
  const struct {
    std::vector<const char*> folders; // where a rule file lies
    const char* found;                // under root; nullptr: none
  } cases[] = {
      {{}, nullptr},
      {{"usr/lib/udev/rules.d"}, "usr/lib/udev/rules.d"},
      {{"lib/udev/rules.d"}, "lib/udev/rules.d"},
      {{"usr/lib/udev/rules.d", "etc/udev/rules.d"}, "etc/udev/rules.d"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(root);
    for (const char* folder : c.folders) {
      std::filesystem::create_directories(root / folder);
      std::ofstream(root / folder / kUdevRuleName) << "# rule\n";
    }
    const auto rule = installedUdevRule(root);
    if (c.found == nullptr) {
      EXPECT_FALSE(rule.has_value());
    } else {
      ASSERT_TRUE(rule.has_value()) << c.found;
      EXPECT_EQ(*rule, root / c.found / kUdevRuleName);
    }
  }
  // A folder of the rule's name is no rule.
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "etc/udev/rules.d" / kUdevRuleName);
  EXPECT_FALSE(installedUdevRule(root).has_value());
  std::filesystem::remove_all(root);

  const std::string installed = udevRuleAdvice(std::filesystem::path(kPackagedUdevRule));
  EXPECT_NE(installed.find("is installed (/usr/lib/udev/rules.d/70-kelo-vantor.rules)"), std::string::npos);
  EXPECT_NE(installed.find("plug it in again"), std::string::npos);
  const std::string missing = udevRuleAdvice(std::nullopt);
  EXPECT_EQ(missing.rfind("install the udev rule /usr/lib/udev/rules.d/70-kelo-vantor.rules", 0), 0u) << missing;
}
