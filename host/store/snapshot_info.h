// What a day snapshot holds, in words the page gives when it asks for the
// snapshot: how many sales and when the last document was made. The host
// keeps it beside the snapshot ("YYYY-MM-DD.info", sealed under the database
// key with the label "INFO:" + the day) and never reads the image for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qantel::store {

struct SnapshotInfo {
  std::int64_t sales = 0;
  // Timestamp of the newest document (24 characters, "…Z"); empty for none.
  std::string last;

  bool operator==(const SnapshotInfo&) const = default;
};

// nullopt unless sales is a whole number from 0 to 2^53 and last is empty or
// shaped "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::optional<SnapshotInfo> MakeSnapshotInfo(std::int64_t sales, std::string_view last);

// {"sales": n, "last": text}; FromJson is as strict as MakeSnapshotInfo.
nlohmann::json SnapshotInfoJson(const SnapshotInfo& info);
std::optional<SnapshotInfo> SnapshotInfoFromJson(const nlohmann::json& value);

std::string SnapshotInfoLabel(std::string_view day);

}  // namespace qantel::store
