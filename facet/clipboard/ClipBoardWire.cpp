/*
 * Converts clipboard blocks to and from the bytes of the selection targets that other programs
 * see. Text goes as UTF-8, file lists as a URI list, and the internal format as a registry token.
 * Any other registered format goes as its raw block under its own name. The lists of offered and
 * readable targets decide which conversions are allowed. encodeForTarget and decodeFromTarget are
 * the two halves that the platform and requestFromOffer chain together.
 */
#include "facet/clipboard/ClipBoardWire.h"

#include "facet/clipboard/FileListClipBoardFormat.h"
#include "facet/clipboard/InternalClipBoardFormat.h"
#include "facet/clipboard/InternalObjectRegistry.h"
#include "facet/clipboard/TextClipBoardFormat.h"
#include "facet/clipboard/UriList.h"
#include "orbis/Utf.h"

#include <algorithm>

namespace Kelo::Facet::DETAIL {

namespace {
constexpr std::string_view kUtf8String = "UTF8_STRING";
constexpr std::string_view kPlainUtf8 = "text/plain;charset=utf-8";
constexpr std::string_view kLatin1String = "STRING";
constexpr std::string_view kUriList = "text/uri-list";

uint32_t internalFormat()
{
  return InternalClipBoardFormat::standardHandle().number();
}
} // namespace

std::vector<std::string> offeredTargets(uint32_t format)
{
  if (format == ClipBoardFormatHandle::kUnicodeText)
    return {std::string(kUtf8String), std::string(kPlainUtf8)};
  if (format == ClipBoardFormatHandle::kFileList)
    return {std::string(kUriList)};
  std::string name = ClipBoardFormatHandle::nameOf(format);
  // A number with no registered name has no targets, so encodeForTarget refuses it.
  if (name.empty())
    return {};
  return {std::move(name)};
}

std::vector<std::string> readableTargets(uint32_t format)
{
  if (format == ClipBoardFormatHandle::kUnicodeText)
    return {std::string(kUtf8String), std::string(kPlainUtf8), std::string(kLatin1String)};
  return offeredTargets(format);
}

uint32_t formatOfTarget(std::string_view target)
{
  if (target == kUtf8String || target == kPlainUtf8 || target == kLatin1String)
    return ClipBoardFormatHandle::kUnicodeText;
  if (target == kUriList)
    return ClipBoardFormatHandle::kFileList;
  // Registered names, the internal one included, are not resolved here. Only the text and
  // file-list targets map to a format.
  return 0;
}

bool encodeForTarget(uint32_t format, const ClipBoardMedium& medium, std::string_view target, std::string& bytes)
{
  const std::vector<std::string> targets = offeredTargets(format);
  if (std::find(targets.begin(), targets.end(), target) == targets.end())
    return false;
  if (format == ClipBoardFormatHandle::kUnicodeText) {
    TextClipBoardFormat text;
    if (!text.readFromMedium(medium))
      return false;
    bytes = text.text();
    return true;
  }
  if (format == ClipBoardFormatHandle::kFileList) {
    FileListClipBoardFormat list;
    if (!list.readFromMedium(medium))
      return false;
    bytes = formatUriList(list.paths());
    return true;
  }
  // The block holds a pointer and length that mean nothing to another process. Only objects still
  // in the registry can be sent, and they go as the registry's token.
  if (format == internalFormat()) {
    InternalClipBoardFormat internal;
    if (!internal.readFromMedium(medium))
      return false;
    const auto id = InternalObjectRegistry::instance().idOf({internal.pointer(), internal.length()});
    if (!id)
      return false;
    bytes = InternalObjectRegistry::instance().token(*id);
    return true;
  }
  // Other registered formats go out as the unchanged bytes of their block.
  bytes.assign(medium.begin(), medium.end());
  return true;
}

bool decodeFromTarget(uint32_t format, std::string_view target, std::string_view bytes, ClipBoardMedium& medium)
{
  // Text and file lists are handled before the offered-target check below, because text must
  // accept STRING, which offeredTargets does not list.
  if (format == ClipBoardFormatHandle::kUnicodeText) {
    TextClipBoardFormat text;
    if (target == kLatin1String) {
      std::string utf8;
      // Each Latin-1 byte is its own code point from 0 to 255, so byte 0xE9 becomes the two UTF-8
      // bytes C3 A9.
      for (const char c : bytes)
        Orbis::appendUtf8(utf8, static_cast<unsigned char>(c));
      text.setText(utf8);
    } else if (target == kUtf8String || target == kPlainUtf8) {
      text.setText(bytes);
    } else {
      return false;
    }
    return text.writeToMedium(medium);
  }
  if (format == ClipBoardFormatHandle::kFileList) {
    std::vector<std::string> paths;
    if (target != kUriList || !parseUriList(bytes, paths))
      return false;
    FileListClipBoardFormat list;
    list.setPaths(paths);
    return list.writeToMedium(medium);
  }
  const std::vector<std::string> targets = offeredTargets(format);
  if (std::find(targets.begin(), targets.end(), target) == targets.end())
    return false;
  if (format == internalFormat()) {
    // A token this process never issued, or one whose object was removed, finds no object and
    // fails.
    const auto id = InternalObjectRegistry::instance().idOfToken(bytes);
    const auto object = id ? InternalObjectRegistry::instance().find(*id) : std::nullopt;
    if (!object)
      return false;
    InternalClipBoardFormat internal;
    internal.setObject(object->pointer, object->length);
    return internal.writeToMedium(medium);
  }
  medium.assign(bytes.begin(), bytes.end());
  return true;
}

} // namespace Kelo::Facet::DETAIL
