#pragma once
// How each clipboard format travels between programs as X selection targets, without any X
// type: the target names offered for a format, the names tried when reading one (best first),
// and the conversion of a block to and from the bytes of a target.
//
//   text        UTF8_STRING, text/plain;charset=utf-8 (read also: STRING, Latin-1)
//   file list   text/uri-list
//   registered  the registered name itself; the internal format carries a token, not a pointer

#include "facet/clipboard/ClipBoardFormat.h"

#include <string>
#include <string_view>
#include <vector>

namespace Kelo::Facet::DETAIL {

std::vector<std::string> offeredTargets(uint32_t format);
std::vector<std::string> readableTargets(uint32_t format);
// The format a target offered by another program stands for (0 for none known).
uint32_t formatOfTarget(std::string_view target);

// False when the block cannot be sent as that target (an internal object no longer registered,
// an unknown target).
bool encodeForTarget(uint32_t format, const ClipBoardMedium& medium, std::string_view target, std::string& bytes);
// False when the bytes are not a valid instance of the target (a malformed file list, a token of
// another process).
bool decodeFromTarget(uint32_t format, std::string_view target, std::string_view bytes, ClipBoardMedium& medium);

} // namespace Kelo::Facet::DETAIL
