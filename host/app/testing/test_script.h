// Test host only: the script a test hands in through QANTEL_TEST_SCRIPT.
#pragma once

#include <webkit/webkit.h>

namespace qantel::app::testing {

// Injects the file named by QANTEL_TEST_SCRIPT after the bridge script.
void AddTestScript(WebKitUserContentManager* content);
// Page console lines on stdout, so tests can read them.
void AdjustSettings(WebKitSettings* settings);

}  // namespace qantel::app::testing
