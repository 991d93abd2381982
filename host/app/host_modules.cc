#include "app/host_modules.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "app/customer_display.h"
#include "assets/asset_table.h"
#include "copies/copies_commands.h"
#include "devices/cash_drawer.h"
#include "devices/dialog_language.h"
#include "devices/downloads.h"
#include "devices/print_commands.h"
#include "mail/mail_commands.h"
#include "lan/lan_commands.h"
#include "store/damaged_files.h"
#include "store/store_commands.h"

#ifdef QANTEL_TEST_BUILD
#include "app/testing/test_commands.h"
#endif

namespace qantel::app {
namespace {

// The e-mail server's certificate authorities: the system's in the product;
// the test host may name its own test CA instead (QANTEL_TEST_MAIL_CA).
std::optional<std::string> MailCaFile() {
#ifdef QANTEL_TEST_BUILD
  if (const char* file = std::getenv("QANTEL_TEST_MAIL_CA"); file != nullptr && *file != '\0') return file;
#endif
  return std::nullopt;
}

}  // namespace

// A new module is one line here: its start-up step builds its state and
// adds its commands. A module that uses another's state comes after it.
constexpr bridge::ModuleStart kModules[] = {
    store::StartStoreModule,
    store::StartDamagedFilesModule,
    copies::StartCopiesModule,
    [](bridge::ModuleHost& host) { return mail::StartMailModule(host, MailCaFile()); },
    devices::StartDownloadsModule,
    devices::StartPrintModule,
    devices::StartCashDrawerModule,
    devices::StartDialogLanguageModule,
    StartCustomerDisplayModule,
    [](bridge::ModuleHost& host) { return lan::StartLanModule(host, assets::EmbeddedAssets()); },
#ifdef QANTEL_TEST_BUILD
    testing::StartTestModule,
#endif
};

std::span<const bridge::ModuleStart> HostModules() { return kModules; }

}  // namespace qantel::app
