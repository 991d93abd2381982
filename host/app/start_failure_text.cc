#include "app/start_failure_text.h"

#include "store/store_error.h"

namespace qantel::app {
namespace {

// The store's sentence stays the protocol between host and page; people read these.
constexpr const char* kDamagedWords =
    "ملف بيانات المحل تالف أو يخص مستخدماً آخر أو جهازاً آخر.\n"
    "The shop's data file is damaged or belongs to another user or computer.";
constexpr const char* kIoWords =
    "تعذّرت قراءة ملفات المحل أو كتابتها على هذا الجهاز.\n"
    "The shop's files could not be read or written on this computer.";
// Latin first, so the line of the host's own (English) text reads left to right.
constexpr const char* kDetails = "Details / التفاصيل: ";

}  // namespace

std::string StartFailureText(const std::string& error) {
  const char* words = nullptr;
  if (error.find(store::kDamaged) != std::string::npos) words = kDamagedWords;
  else if (error.rfind("io: ", 0) == 0 || error.find(": io: ") != std::string::npos) words = kIoWords;
  if (words == nullptr) return error;
  return std::string(words) + "\n\n" + kDetails + error;
}

}  // namespace qantel::app
