#pragma once
// The guest's console as the guest init script frames it: marks ("@@vm init t=SECONDS") and
// scenarios ("@@vm begin NAME t=..." ... "@@vm end NAME rc=CODE t=...") with the output between.

#include <map>
#include <optional>
#include <string>

namespace Kelo::VmTests {

struct tGuestSection {
  std::string output;
  int exitCode = -1;
  double begin = 0; // guest uptime, seconds
  double end = 0;
  bool ended = false;
};

class GuestTranscript {
public:
  explicit GuestTranscript(const std::string& console);

  // The scenario of that name; nothing when the guest never began it.
  const tGuestSection* section(const std::string& name) const;
  // The guest uptime at a mark ("init", "units-ready", "done").
  std::optional<double> mark(const std::string& name) const;

private:
  std::map<std::string, tGuestSection> m_sections;
  std::map<std::string, double> m_marks;
};

} // namespace Kelo::VmTests
