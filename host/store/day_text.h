// Day texts ("YYYY-MM-DD", shape only) and snapshot file names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qantel::store {

// Ten characters: digits with "-" at positions 5 and 8. The calendar is not
// checked ("2025-13-45" passes).
bool IsDayText(std::string_view text);

// The day of a snapshot file name ("2025-03-01.enc"), or nullopt for any
// other name.
std::optional<std::string> SnapshotDay(std::string_view file_name);

}  // namespace qantel::store
