#include "orbis/linux/MountTable.h"

namespace Kelo::Orbis::DETAIL {

namespace {

std::string unescape(std::string_view field)
{
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3'
      && field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      text += static_cast<char>((field[i + 1] - '0') << 6 | (field[i + 2] - '0') << 3 | (field[i + 3] - '0'));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

} // namespace

std::set<std::string> parseMountPoints(std::string_view mountinfo)
{
  std::set<std::string> points;
  while (!mountinfo.empty()) {
    const size_t end = mountinfo.find('\n');
    std::string_view line = mountinfo.substr(0, end);
    mountinfo = end == std::string_view::npos ? std::string_view() : mountinfo.substr(end + 1);
    // Fields: mount id, parent id, major:minor, root, mount point, ...
    for (int field = 0; field < 4 && !line.empty(); ++field) {
      const size_t blank = line.find(' ');
      line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    }
    const std::string_view point = line.substr(0, line.find(' '));
    if (!point.empty())
      points.insert(unescape(point));
  }
  return points;
}

} // namespace Kelo::Orbis::DETAIL
