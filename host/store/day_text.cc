#include "store/day_text.h"

namespace qantel::store {

bool IsDayText(std::string_view text) {
  if (text.size() != 10) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool dash = i == 4 || i == 7;
    char c = text[i];
    if (dash ? c != '-' : (c < '0' || c > '9')) return false;
  }
  return true;
}

std::optional<std::string> SnapshotDay(std::string_view file_name) {
  constexpr std::string_view kSuffix = ".enc";
  if (!file_name.ends_with(kSuffix)) return std::nullopt;
  auto day = file_name.substr(0, file_name.size() - kSuffix.size());
  if (!IsDayText(day)) return std::nullopt;
  return std::string(day);
}

}  // namespace qantel::store
