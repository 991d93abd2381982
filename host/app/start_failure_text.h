// What the start-failure dialog says: the failure in words, in both languages
// (the host has no language of its own before the page runs), and the text
// as the host reported it under them.
#pragma once

#include <string>

namespace qantel::app {

std::string StartFailureText(const std::string& error);

}  // namespace qantel::app
