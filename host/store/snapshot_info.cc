#include "store/snapshot_info.h"

#include "store/day_text.h"

namespace qantel::store {
namespace {

constexpr std::int64_t kMaxSales = std::int64_t{1} << 53;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsTimestamp(std::string_view text) {
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.dddZ";
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (kShape[i] == 'd' ? !IsDigit(text[i]) : text[i] != kShape[i]) return false;
  }
  return IsDayText(text.substr(0, 10));
}

}  // namespace

std::optional<SnapshotInfo> MakeSnapshotInfo(std::int64_t sales, std::string_view last) {
  if (sales < 0 || sales > kMaxSales) return std::nullopt;
  if (!last.empty() && !IsTimestamp(last)) return std::nullopt;
  return SnapshotInfo{sales, std::string(last)};
}

nlohmann::json SnapshotInfoJson(const SnapshotInfo& info) {
  return {{"sales", info.sales}, {"last", info.last}};
}

std::optional<SnapshotInfo> SnapshotInfoFromJson(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  auto sales = value.find("sales");
  auto last = value.find("last");
  if (sales == value.end() || !sales->is_number_integer() || last == value.end() || !last->is_string()) {
    return std::nullopt;
  }
  return MakeSnapshotInfo(sales->get<std::int64_t>(), last->get<std::string>());
}

std::string SnapshotInfoLabel(std::string_view day) { return "INFO:" + std::string(day); }

}  // namespace qantel::store
