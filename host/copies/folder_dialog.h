// The system's folder chooser, over the main window: where the automatic
// copies go. The page gives the dialog's texts (its own language).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qantel::copies {

// Shows the chooser (main thread); done gets the chosen folder, or nullopt
// when the person cancels or the chooser cannot open.
void ChooseFolder(const std::string& title, const std::string& accept,
                  std::function<void(std::optional<std::filesystem::path>)> done);

}  // namespace qantel::copies
