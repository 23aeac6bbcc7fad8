/*
 * Turns the text of /proc/self/mountinfo into a set of mount points or a list of (mount point,
 * file-system type, source) entries, and turns two mount-point sets into volume broadcasts. Both
 * parsers walk the text one newline-separated line at a time through string_view slices, copying
 * only when a field is unescaped. mountChanges takes two sets of the kind parseMountPoints
 * returns, and relies on std::set keeping them sorted for set_difference.
 */
#include "orbis/linux/MountTable.h"

#include <algorithm>
#include <iterator>

namespace Kelo::Orbis::DETAIL {

namespace {

std::string unescape(std::string_view field)
{
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    // The escape is a backslash and exactly three octal digits, the first 0-3 so the value fits in
    // one byte. For example "\040" gives 4<<3 = 32, a blank. A backslash without such digits is
    // copied as it is.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0' &&
        field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      text += static_cast<char>((field[i + 1] - '0') << 6 | (field[i + 2] - '0') << 3 | (field[i + 3] - '0'));
      // Skips the three digits; the loop's ++i then steps past the last one.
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
    // A last line without a newline, or a trailing newline, leaves an empty view, which ends the
    // loop.
    mountinfo = end == std::string_view::npos ? std::string_view() : mountinfo.substr(end + 1);
    // Fields: mount id, parent id, major:minor, root, mount point, ...
    for (int field = 0; field < 4 && !line.empty(); ++field) {
      // Drops the first four blank-separated fields; a line with fewer blanks becomes empty and
      // yields no point.
      const size_t blank = line.find(' ');
      line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    }
    const std::string_view point = line.substr(0, line.find(' '));
    // Two mounts stacked on one point give a single entry in the set.
    if (!point.empty())
      points.insert(unescape(point));
  }
  return points;
}

std::vector<tMountEntry> parseMounts(std::string_view mountinfo)
{
  std::vector<tMountEntry> entries;
  while (!mountinfo.empty()) {
    const size_t end = mountinfo.find('\n');
    const std::string_view line = mountinfo.substr(0, end);
    mountinfo = end == std::string_view::npos ? std::string_view() : mountinfo.substr(end + 1);
    // Fields: mount id, parent id, major:minor, root, mount point, options, optional fields,
    // "-", file-system type, source, super options.
    std::vector<std::string_view> fields;
    // Splits on single blanks, so two blanks in a row give an empty field; a trailing blank adds
    // none, because start then equals the size.
    for (size_t start = 0; start < line.size();) {
      size_t blank = line.find(' ', start);
      if (blank == std::string_view::npos)
        blank = line.size();
      fields.push_back(line.substr(start, blank - start));
      start = blank + 1;
    }
    const auto separator = std::find(fields.begin(), fields.end(), std::string_view("-"));
    // At least six fields must come before "-" and two after it. For example, in "36 35 98:0 /a
    // /mnt rw,noatime master:1 - ext3 /dev/root rw" the "-" is at index 7, giving ext3 and
    // /dev/root.
    if (fields.size() < 5 || separator == fields.end() || fields.end() - separator < 3 ||
        separator - fields.begin() < 6)
      continue;
    entries.push_back({unescape(fields[4]), unescape(separator[1]), unescape(separator[2])});
  }
  return entries;
}

std::vector<tDeviceBroadcast> mountChanges(const std::set<std::string>& before, const std::set<std::string>& after)
{
  std::vector<tDeviceBroadcast> broadcasts;
  // Both broadcasts start with empty volume lists, which set_difference fills in sorted order.
  tDeviceBroadcast gone{kDeviceRemoveComplete, kDeviceTypeVolume, {}, {}};
  tDeviceBroadcast came{kDeviceArrival, kDeviceTypeVolume, {}, {}};
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone.volumes));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(came.volumes));
  // The removal is pushed before the arrival, and an empty side is dropped, so the result holds
  // zero, one or two broadcasts.
  if (!gone.volumes.empty())
    broadcasts.push_back(std::move(gone));
  if (!came.volumes.empty())
    broadcasts.push_back(std::move(came));
  return broadcasts;
}

} // namespace Kelo::Orbis::DETAIL
