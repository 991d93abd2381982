// Commands that exist only in the test host, for end-to-end tests.
#pragma once

#include <glib-object.h>

#include "bridge/module.h"

namespace qantel::app::testing {

// test_echo, test_fail, test_args, test_channel, test_late_answer,
// test_releases, test_report.
Status StartTestModule(bridge::ModuleHost& host);

// Counts, by thread, the releases of a bridge call's scheme request.
void WatchRelease(GObject* scheme_request);

}  // namespace qantel::app::testing
