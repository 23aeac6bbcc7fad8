#pragma once
// The user's well-known folders. Both routines throw std::filesystem::filesystem_error when the
// folder cannot be found out.

#include <filesystem>

namespace Kelo::Orbis {

enum class eKnownFolder { eDocuments, eMusic, ePictures, eCommonProgramFiles };

// The user's folder of that kind: the XDG user folder when one is configured, otherwise the usual
// folder under the home folder; for shared program files the system's folder for them.
std::filesystem::path knownFolderPath(eKnownFolder folder);
// $HOME, otherwise the home folder of the user's account entry.
std::filesystem::path homeFolder();
// The user's private folder for sockets and lock files: $XDG_RUNTIME_DIR/kelo, else
// /tmp/kelo-<uid>, made with mode 0700. Empty (and no exception) when it is not the user's alone:
// one that another user made or can write into could be used to trick our programs.
std::filesystem::path privateRuntimeFolder();

} // namespace Kelo::Orbis
