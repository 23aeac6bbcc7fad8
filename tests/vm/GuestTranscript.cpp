/*
 * Splits the guest console into named scenario sections and timed marks, reading it one line at a
 * time. A line holding "@@vm " is a frame: "begin" opens a section, "end" closes whichever section
 * is open, and any other verb records a mark. Lines that are not frames are added to the open
 * section's output; section and mark look the results up by name.
 */
#include "tests/vm/GuestTranscript.h"

#include <sstream>

namespace Kelo::VmTests {

namespace {

constexpr const char* kFrame = "@@vm ";

// The number after "key=" in a frame line, if any.
std::optional<double> field(const std::string& line, const std::string& key)
{
  // The leading blank keeps a key from matching the end of a longer one; parsing starts key.size()
  // + 2 characters on, past the blank and the "=", and stod stops at the first non-numeric
  // character, so " t=12.5 rc" yields 12.5.
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos)
    return std::nullopt;
  try {
    return std::stod(line.substr(at + key.size() + 2));
  } catch (...) {
    return std::nullopt;
  }
}

} // namespace

GuestTranscript::GuestTranscript(const std::string& console)
{
  std::istringstream lines(console);
  std::string line;
  tGuestSection* open = nullptr;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    // The console may put escape sequences in front of the first frame.
    const size_t frame = line.find(kFrame);
    if (frame == std::string::npos) {
      if (open)
        open->output += line + "\n";
      continue;
    }
    // Skips the five characters of kFrame; for a mark such as "@@vm init t=3" the name word takes
    // "t=3", which goes unused.
    std::istringstream words(line.substr(frame + 5));
    std::string verb, name;
    words >> verb >> name;
    const double time = field(line, "t").value_or(0);
    if (verb == "begin") {
      // Pointers into a std::map stay valid while other sections are inserted; a name begun a
      // second time starts over from an empty section.
      open = &m_sections[name];
      *open = {};
      open->begin = time;
    } else if (verb == "end" && open) {
      // A missing or unparsable rc leaves -1; the name in the end frame is not compared with the
      // open section's.
      open->exitCode = static_cast<int>(field(line, "rc").value_or(-1));
      open->end = time;
      open->ended = true;
      open = nullptr;
    } else {
      // Every other frame, including an "end" with no section open, records its verb as a mark at
      // its time; a repeated mark keeps the later time.
      m_marks[verb] = time;
    }
  }
}

const tGuestSection* GuestTranscript::section(const std::string& name) const
{
  const auto found = m_sections.find(name);
  return found == m_sections.end() ? nullptr : &found->second;
}

std::optional<double> GuestTranscript::mark(const std::string& name) const
{
  const auto found = m_marks.find(name);
  if (found == m_marks.end())
    return std::nullopt;
  return found->second;
}

} // namespace Kelo::VmTests
