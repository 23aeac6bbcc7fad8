/*
 * Keeps the selected language code in one function-local string that starts as "ENG";
 * selectLanguage replaces it with the given name, or with the code for the first non-empty of
 * LC_ALL, LC_MESSAGES and LANG.
 */
#include "orbis/Language.h"

#include <cstdlib>

namespace Kelo::Orbis {

namespace {
std::string& selected()
{
  static std::string code = "ENG";
  return code;
}

std::string userLocale()
{
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value)
      return value;
  }
  return {};
}
} // namespace

std::string languageCodeForLocale(std::string_view locale)
{
  // With no '_', '.' or '@', npos keeps the whole text, so "de_DE.UTF-8" and "de" both give "de";
  // an empty locale gives "ENG".
  const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
  if (language == "de")
    return "DEU";
  if (language == "es")
    return "SPA";
  if (language == "fr")
    return "FRA";
  if (language == "it")
    return "ITA";
  if (language == "ja")
    return "JPN";
  return "ENG";
}

void selectLanguage(std::string_view name)
{
  selected() = name.empty() ? languageCodeForLocale(userLocale()) : std::string(name.substr(0, 15));
}

const std::string& languageCodeText()
{
  return selected();
}

} // namespace Kelo::Orbis
