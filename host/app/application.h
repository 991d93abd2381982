// The process: one instance per session, the start-up hook, the main window.
#pragma once

namespace qantel::app {

// Runs the application and returns the process exit code.
int RunApplication(int argc, char** argv);

}  // namespace qantel::app
