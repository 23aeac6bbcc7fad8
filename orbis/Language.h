#pragma once
// The user-interface language code text: "ENG", "DEU", "FRA", "SPA", "ITA", "JPN", or a name chosen
// by the program.

#include <string>
#include <string_view>

namespace Kelo::Orbis {

// Selects the language: a non-empty name is used, cut to 15 characters; an empty one selects the
// code of the user's default language (from LC_ALL, LC_MESSAGES or LANG).
void selectLanguage(std::string_view name);
const std::string& languageCodeText();

// The code for a POSIX locale name such as "de_DE.UTF-8": "DEU", "SPA", "FRA", "ITA", "JPN",
// anything else "ENG".
std::string languageCodeForLocale(std::string_view locale);

} // namespace Kelo::Orbis
