#include "app/start_failure_text.h"

#include <gtest/gtest.h>

#include "store/store_error.h"

namespace qantel::app {
namespace {

TEST(StartFailureText, TellsADamagedOrForeignFileInWordsOfThisPlatform) {
  std::string text = StartFailureText(std::string("key.dpapi: ") + store::kDamaged);
  EXPECT_NE(text.find("belongs to another user or computer"), std::string::npos);
  EXPECT_NE(text.find("يخص مستخدماً آخر أو جهازاً آخر"), std::string::npos);
  // Only the details below keep the store's own sentence.
  EXPECT_EQ(text.find("Windows"), text.rfind("Windows"));
  EXPECT_GT(text.find("Windows"), text.find("Details"));
}

TEST(StartFailureText, TellsADiskFailureAndKeepsTheSystemsText) {
  std::string text = StartFailureText("io: Permission denied (os error 13)");
  EXPECT_NE(text.find("could not be read or written"), std::string::npos);
  EXPECT_NE(text.find("Permission denied (os error 13)"), std::string::npos);
}

TEST(StartFailureText, ShowsAnyOtherFailureAsItIs) {
  EXPECT_EQ(StartFailureText("another copy of Qantel is using this data folder"),
            "another copy of Qantel is using this data folder");
}

}  // namespace
}  // namespace qantel::app
