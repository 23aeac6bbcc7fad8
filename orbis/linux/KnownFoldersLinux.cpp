// Well-known folders from $HOME, the password database and the XDG user-dirs file.

#include "orbis/KnownFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace Kelo::Orbis {

namespace {

[[noreturn]] void fail(const char* text)
{
  // Every failure here is reported as a filesystem_error carrying no_such_file_or_directory.
  throw std::filesystem::filesystem_error(text, std::make_error_code(std::errc::no_such_file_or_directory));
}

// The value of one entry of user-dirs.dirs ("XDG_MUSIC_DIR="$HOME/Music""), or empty.
std::filesystem::path userDir(const std::filesystem::path& home, const std::string& key)
{
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise home/.config is used.
  const std::filesystem::path folder = config && *config == '/' ? std::filesystem::path(config) : home / ".config";
  std::ifstream file(folder / "user-dirs.dirs");
  std::string line;
  while (std::getline(file, line)) {
    // Only lines shaped KEY="..." for this key, with a closing quote, are read; comments and other
    // keys are skipped.
    if (line.rfind(key + "=\"", 0) != 0 || line.back() != '"')
      continue;
    // Strips the key, the '=' and both quotes: XDG_MUSIC_DIR="$HOME/Music" gives $HOME/Music.
    std::string value = line.substr(key.size() + 2, line.size() - key.size() - 3);
    if (value.rfind("$HOME", 0) == 0)
      return home / std::filesystem::path(value.substr(5)).relative_path();
    if (!value.empty() && value.front() == '/')
      return value;
  }
  return {};
}

} // namespace

std::filesystem::path homeFolder()
{
  // A set, non-empty $HOME wins over the password database.
  if (const char* home = std::getenv("HOME"); home && *home)
    return home;
  // The buffer holds the strings of the passwd entry. When the lookup fails or finds no entry or
  // no home directory, fail throws.
  std::string buffer(16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return found->pw_dir;
  fail("Home folder cannot be inferred");
}

std::filesystem::path knownFolderPath(eKnownFolder folder)
{
  // This folder needs no home folder, so it never throws.
  if (folder == eKnownFolder::eCommonProgramFiles)
    return "/usr/share";
  std::filesystem::path home;
  try {
    home = homeFolder();
  } catch (const std::filesystem::filesystem_error&) {
    fail("Could not retrieve known folder path");
  }
  struct tFolder {
    const char* key;
    const char* fallback;
  };
  // Any folder other than documents and music falls through to pictures.
  const tFolder entry = folder == eKnownFolder::eDocuments ? tFolder{"XDG_DOCUMENTS_DIR", "Documents"}
                        : folder == eKnownFolder::eMusic   ? tFolder{"XDG_MUSIC_DIR", "Music"}
                                                           : tFolder{"XDG_PICTURES_DIR", "Pictures"};
  std::filesystem::path configured = userDir(home, entry.key);
  // When the user-dirs entry is missing or empty, the fixed name under home is used.
  return configured.empty() ? home / entry.fallback : configured;
}

std::filesystem::path privateRuntimeFolder()
{
  std::filesystem::path folder;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    folder = std::filesystem::path(runtime) / "kelo";
  else
    folder = "/tmp/kelo-" + std::to_string(::getuid());
  ::mkdir(folder.c_str(), 0700);
  struct stat info {};
  // The result of mkdir is not checked; what counts is this lstat. The path must be a real
  // directory, not a symbolic link, owned by this user and closed to group and others; otherwise
  // an empty path is returned.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 077) != 0)
    return {};
  return folder;
}

} // namespace Kelo::Orbis
