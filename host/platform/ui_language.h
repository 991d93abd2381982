// The language of GTK's own dialogs (the file chooser behind the page's file
// fields, the print dialog): GTK takes their texts from the process's message
// catalogues ("gtk40", Arabic in Debian's libgtk-4-common) through gettext,
// and their direction from its default text direction. On Windows the system
// dialogs follow the system's language; here they follow the page's.
#pragma once

#include <string_view>

namespace qantel::platform {

// Before GTK starts, on the only thread: takes the locale from the
// environment in GTK's place, gives messages a locale that honours LANGUAGE
// (a "C" message locale ignores it; "C.UTF-8" is always present on Debian)
// and starts in `lang`. LANGUAGE is set here, before any thread, so a later
// change only swaps its value.
void PrepareInterfaceLanguage(std::string_view lang);

// Dialogs opened from now on speak `lang` ("ar" or "en") and read in its
// direction. False for any other language. Main thread only.
bool SetInterfaceLanguage(std::string_view lang);

// The language dialogs speak now ("ar" or "en"), for the host's own texts in
// them. Main thread only.
std::string_view InterfaceLanguage();

}  // namespace qantel::platform
