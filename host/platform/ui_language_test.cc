#include "platform/ui_language.h"

#include <glib/gi18n.h>
#include <gtk/gtk.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace qantel::platform {
namespace {

// GTK's own word for "Cancel" in its dialogs, looked up as GTK does.
std::string GtkCancel() { return g_dgettext("gtk40", "_Cancel"); }

bool ArabicCatalogueInstalled() {
  return std::filesystem::exists("/usr/share/locale/ar/LC_MESSAGES/gtk40.mo");
}

TEST(InterfaceLanguage, GtkDialogsFollowThePageLanguageBackAndForth) {
  // Whatever the machine's locale ("C" on a bare server), as the host starts.
  setenv("LC_ALL", "C", 1);
  PrepareInterfaceLanguage("en");
  EXPECT_EQ(InterfaceLanguage(), "en");
  EXPECT_EQ(GtkCancel(), "_Cancel");
  if (!ArabicCatalogueInstalled()) GTEST_SKIP() << "GTK's Arabic catalogue (libgtk-4-common) is missing";

  ASSERT_TRUE(SetInterfaceLanguage("ar"));
  EXPECT_EQ(InterfaceLanguage(), "ar");
  EXPECT_NE(GtkCancel(), "_Cancel");
  EXPECT_EQ(gtk_widget_get_default_direction(), GTK_TEXT_DIR_RTL);

  ASSERT_TRUE(SetInterfaceLanguage("en"));
  EXPECT_EQ(GtkCancel(), "_Cancel");
  EXPECT_EQ(gtk_widget_get_default_direction(), GTK_TEXT_DIR_LTR);
}

TEST(InterfaceLanguage, RefusesALanguageThePageDoesNotHave) {
  ASSERT_TRUE(SetInterfaceLanguage("en"));
  EXPECT_FALSE(SetInterfaceLanguage("fr"));
  EXPECT_FALSE(SetInterfaceLanguage(""));
  EXPECT_EQ(InterfaceLanguage(), "en");
}

}  // namespace
}  // namespace qantel::platform
