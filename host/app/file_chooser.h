// The chooser behind the page's file fields. WebKit's own has its title
// ("Select File") in English only on Debian; this one takes its title from the
// host in the interface language, and the rest of its texts from GTK.
#pragma once

#include <webkit/webkit.h>

namespace qantel::app {

// The view's file fields open the host's chooser from now on (main thread).
void ChooseFilesForPage(WebKitWebView* view);

}  // namespace qantel::app
