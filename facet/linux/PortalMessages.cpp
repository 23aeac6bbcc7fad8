/*
 * Builds the arguments of the portal's file chooser call and reads its Response signal through
 * sd-bus. Each option helper writes one a{sv} entry by opening an 'e' and a 'v' container and
 * later closing both. The helpers pass the negative errno along, so after the first failure every
 * later step is skipped and that error is returned. portalStartPlace turns the query's initial
 * path into a start folder, name and file by checking the file system. readPortalResponse walks
 * the results dictionary, keeping uris and current_filter and skipping any other key.
 */
#include "facet/linux/PortalMessages.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Kelo::Facet::DETAIL {

namespace {

// The error_code overload makes file system errors give false instead of throwing; an empty path
// is false.
bool isDirectory(const std::string& path)
{
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

bool isRegularFile(const std::string& path)
{
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Each helper answers sd-bus's result: negative errno on failure.
int openOption(sd_bus_message* call, const char* key, const char* signature)
{
  // Leaves the entry and variant open for the value; closeOption must follow even on failure.
  int result = sd_bus_message_open_container(call, 'e', "sv");
  if (result >= 0)
    result = sd_bus_message_append(call, "s", key);
  if (result >= 0)
    result = sd_bus_message_open_container(call, 'v', signature);
  return result;
}

// Closes the variant, then the dict entry; a negative result passes through unchanged.
int closeOption(sd_bus_message* call, int result)
{
  if (result >= 0)
    result = sd_bus_message_close_container(call);
  if (result >= 0)
    result = sd_bus_message_close_container(call);
  return result;
}

int appendString(sd_bus_message* call, const char* key, const std::string& value)
{
  int result = openOption(call, key, "s");
  if (result >= 0)
    result = sd_bus_message_append(call, "s", value.c_str());
  return closeOption(call, result);
}

int appendBool(sd_bus_message* call, const char* key, bool value)
{
  int result = openOption(call, key, "b");
  if (result >= 0)
    result = sd_bus_message_append(call, "b", int(value));
  return closeOption(call, result);
}

// Paths travel as bytes with a terminating zero: they need not be UTF-8.
int appendPathBytes(sd_bus_message* call, const char* key, const std::string& path)
{
  int result = openOption(call, key, "ay");
  // size() + 1 sends the terminating zero too, e.g. "/tmp" goes as 5 bytes.
  if (result >= 0)
    result = sd_bus_message_append_array(call, 'y', path.c_str(), path.size() + 1);
  return closeOption(call, result);
}

// One filter, (sa(us)): its label and its patterns, each of kind 0 (a glob).
int appendFilter(sd_bus_message* call, const tFileDialogFilter& filter)
{
  int result = sd_bus_message_open_container(call, 'r', "sa(us)");
  if (result >= 0)
    result = sd_bus_message_append(call, "s", filter.label.c_str());
  if (result >= 0)
    result = sd_bus_message_open_container(call, 'a', "(us)");
  // The unsigned literal matches the 'u' slot; after a failure the loop appends nothing more.
  for (const std::string& glob : filter.globs)
    if (result >= 0)
      result = sd_bus_message_append(call, "(us)", 0u, glob.c_str());
  if (result >= 0)
    result = sd_bus_message_close_container(call);
  if (result >= 0)
    result = sd_bus_message_close_container(call);
  return result;
}

int appendFilters(sd_bus_message* call, const tFileDialogQuery& query)
{
  int result = openOption(call, "filters", "a(sa(us))");
  if (result >= 0)
    result = sd_bus_message_open_container(call, 'a', "(sa(us))");
  for (const tFileDialogFilter& filter : query.filters)
    if (result >= 0)
      result = appendFilter(call, filter);
  if (result >= 0)
    result = sd_bus_message_close_container(call);
  // Called whatever the result, so a failure above passes through without touching containers.
  result = closeOption(call, result);
  // current_filter is sent only for a valid index, e.g. 2 with two filters is skipped, as is -1.
  if (result >= 0 && query.currentFilter >= 0 && size_t(query.currentFilter) < query.filters.size()) {
    result = openOption(call, "current_filter", "(sa(us))");
    if (result >= 0)
      result = appendFilter(call, query.filters[size_t(query.currentFilter)]);
    result = closeOption(call, result);
  }
  return result;
}

bool readFilter(sd_bus_message* signal, tFileDialogFilter& filter)
{
  const char* label = nullptr;
  // enter_container gives 0 when the next item is not that container, so <= 0 rejects a mismatch
  // as well as an error.
  if (sd_bus_message_enter_container(signal, 'r', "sa(us)") <= 0 || sd_bus_message_read(signal, "s", &label) < 0 ||
      sd_bus_message_enter_container(signal, 'a', "(us)") <= 0)
    return false;
  filter.label = label ? label : "";
  uint32_t kind = 0;
  const char* pattern = nullptr;
  int result = 0;
  // A read of 0 means the array ended; each pattern's kind is read and not kept.
  while ((result = sd_bus_message_read(signal, "(us)", &kind, &pattern)) > 0)
    filter.globs.emplace_back(pattern ? pattern : "");
  // Leaves the (us) array, then the struct.
  return result >= 0 && sd_bus_message_exit_container(signal) >= 0 && sd_bus_message_exit_container(signal) >= 0;
}

bool readResult(sd_bus_message* signal, const std::string& key, tPortalResponse& response)
{
  if (key == "uris") {
    char** uris = nullptr;
    // read_strv allocates the array and each string; both are freed once copied.
    if (sd_bus_message_enter_container(signal, 'v', "as") <= 0 || sd_bus_message_read_strv(signal, &uris) < 0)
      return false;
    for (char** uri = uris; uri && *uri; ++uri) {
      response.uris.emplace_back(*uri);
      std::free(*uri);
    }
    std::free(uris);
    return sd_bus_message_exit_container(signal) >= 0;
  }
  if (key == "current_filter") {
    tFileDialogFilter filter;
    if (sd_bus_message_enter_container(signal, 'v', "(sa(us))") <= 0 || !readFilter(signal, filter))
      return false;
    response.currentFilter = std::move(filter);
    return sd_bus_message_exit_container(signal) >= 0;
  }
  // Any other key's variant is skipped so the loop can read the next entry.
  return sd_bus_message_skip(signal, "v") >= 0;
}

} // namespace

std::string portalRequestPath(const std::string& uniqueName, const std::string& token)
{
  // ":1.42" becomes "1_42".
  std::string sender = uniqueName.starts_with(':') ? uniqueName.substr(1) : uniqueName;
  for (char& c : sender)
    if (c == '.')
      c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

tPortalStartPlace portalStartPlace(const tFileDialogQuery& query)
{
  tPortalStartPlace place;
  std::string path = query.initialPath;
  if (path.empty())
    return place;
  // Drops one trailing slash except for the root, so "/home/a/" becomes "/home/a" and its parent
  // is "/home".
  if (path.size() > 1 && path.back() == '/')
    path.pop_back();
  // A folder dialog starts only in an existing directory and never gets a name.
  if (query.mode == eFolderDialog) {
    if (isDirectory(path))
      place.currentFolder = path;
    return place;
  }
  if (isDirectory(path)) {
    place.currentFolder = path;
    return place;
  }
  // Saving "/home/a/report.txt" gives folder "/home/a" when it exists, name "report.txt", and
  // current_file only if that file exists; opening keeps just the folder.
  const std::filesystem::path file(path);
  if (isDirectory(file.parent_path().string()))
    place.currentFolder = file.parent_path().string();
  if (query.mode == eSaveFileDialog) {
    place.currentName = file.filename().string();
    if (isRegularFile(path))
      place.currentFile = path;
  }
  return place;
}

int appendFileChooserArguments(sd_bus_message* call, const tFileDialogQuery& query, const std::string& parentWindow,
                               const std::string& token)
{
  // Parent window and title come first, then the options dictionary.
  int result = sd_bus_message_append(call, "ss", parentWindow.c_str(), query.title.c_str());
  if (result >= 0)
    result = sd_bus_message_open_container(call, 'a', "{sv}");
  if (result >= 0)
    result = appendString(call, "handle_token", token);
  if (result >= 0)
    result = appendBool(call, "modal", true);
  // Save dialogs get neither multiple nor directory, and folder dialogs get no filters.
  if (result >= 0 && query.mode != eSaveFileDialog)
    result = appendBool(call, "multiple", false);
  if (result >= 0 && query.mode == eFolderDialog)
    result = appendBool(call, "directory", true);
  if (result >= 0 && query.mode != eFolderDialog && !query.filters.empty())
    result = appendFilters(call, query);
  const tPortalStartPlace place = portalStartPlace(query);
  if (result >= 0 && !place.currentFolder.empty())
    result = appendPathBytes(call, "current_folder", place.currentFolder);
  if (result >= 0 && !place.currentName.empty())
    result = appendString(call, "current_name", place.currentName);
  if (result >= 0 && !place.currentFile.empty())
    result = appendPathBytes(call, "current_file", place.currentFile);
  if (result >= 0)
    result = sd_bus_message_close_container(call);
  return result;
}

bool readPortalResponse(sd_bus_message* signal, tPortalResponse& response)
{
  // The response code is stored before the results are checked.
  if (sd_bus_message_read(signal, "u", &response.code) < 0 || sd_bus_message_enter_container(signal, 'a', "{sv}") <= 0)
    return false;
  int entered = 0;
  // A return of 0 means no entry is left in the dictionary.
  while ((entered = sd_bus_message_enter_container(signal, 'e', "sv")) > 0) {
    const char* key = nullptr;
    if (sd_bus_message_read(signal, "s", &key) < 0 || !readResult(signal, key ? key : "", response) ||
        sd_bus_message_exit_container(signal) < 0)
      return false;
  }
  // A negative value means the last enter_container failed rather than ended.
  return entered >= 0 && sd_bus_message_exit_container(signal) >= 0;
}

} // namespace Kelo::Facet::DETAIL
