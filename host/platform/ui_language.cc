#include "platform/ui_language.h"

#include <gtk/gtk.h>
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qantel::platform {
namespace {

constexpr const char* kMessagesLocale = "C.UTF-8";

bool IsKnown(std::string_view lang) { return lang == "ar" || lang == "en"; }

std::string_view current_language = "ar";

bool IsPlainC(const char* locale) {
  return locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0;
}

void SetLanguageVariable(std::string_view lang) {
  setenv("LANGUAGE", std::string(lang).c_str(), 1);
  // gettext keeps the texts it found; setting the text domain again makes it
  // look them up anew under the new LANGUAGE.
  const char* current = textdomain(nullptr);
  std::string domain = current ? current : "messages";
  textdomain(domain.c_str());
}

}  // namespace

void PrepareInterfaceLanguage(std::string_view lang) {
  current_language = lang == "en" ? "en" : "ar";
  setenv("LANGUAGE", std::string(current_language).c_str(), 1);
  gtk_disable_setlocale();
  std::setlocale(LC_ALL, "");
  if (IsPlainC(std::setlocale(LC_MESSAGES, nullptr))) std::setlocale(LC_MESSAGES, kMessagesLocale);
}

bool SetInterfaceLanguage(std::string_view lang) {
  if (!IsKnown(lang)) return false;
  current_language = lang == "ar" ? "ar" : "en";
  SetLanguageVariable(lang);
  gtk_widget_set_default_direction(lang == "ar" ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
  return true;
}

std::string_view InterfaceLanguage() { return current_language; }

}  // namespace qantel::platform
