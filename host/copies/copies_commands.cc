#include "copies/copies_commands.h"

#include <memory>

#include "common/utf8.h"
#include "copies/folder_dialog.h"
#include "store/serial_worker.h"
#include "store/store.h"

namespace qantel::copies {
namespace {

using bridge::Param;
using bridge::Reply;
using bridge::Request;
using bridge::Respond;

constexpr char kInvalid[] = "invalid";
constexpr std::size_t kMaxDialogText = 200;

bool IsDialogText(const std::string& text) { return !text.empty() && text.size() <= kMaxDialogText && IsValidUtf8(text); }

// The module's state: the copies and the worker that makes them.
struct CopiesModule {
  explicit CopiesModule(store::Store& store)
      : copies(store.data_dir(), [&store] { return store.CurrentImage(); }, store.file_system()) {}
  BackupCopies copies;
  store::SerialWorker worker;  // declared last: stopped (joined) first
};

}  // namespace

void RegisterCopiesCommands(bridge::CommandTable& table, BackupCopies& copies, FolderChooser choose,
                            store::SerialWorker& worker) {
  table.Add("copies_status", [&copies](Request&, Respond respond) { respond(Reply::Json(copies.Describe())); });

  table.Add("copies_choose_folder", {{"title", Param::Type::kString}, {"accept", Param::Type::kString}},
            [&copies, choose](Request& request, Respond respond) {
              const auto& title = request.args["title"].get_ref<const std::string&>();
              const auto& accept = request.args["accept"].get_ref<const std::string&>();
              if (!IsDialogText(title) || !IsDialogText(accept)) {
                respond(Reply::Fail(kInvalid));
                return;
              }
              choose(title, accept, [&copies, respond](std::optional<std::filesystem::path> folder) {
                if (folder) {
                  if (auto set = copies.SetFolder(*folder); !set) {
                    respond(Reply::Fail(set.error()));
                    return;
                  }
                }
                respond(Reply::Json(copies.Describe()));
              });
            });

  table.Add("copies_set_password", {{"password", Param::Type::kString}},
            [&copies](Request& request, Respond respond) {
              auto& password = request.args["password"].get_ref<std::string&>();
              auto set = copies.SetPassword(password);
              std::fill(password.begin(), password.end(), '\0');
              respond(set ? Reply::Json(copies.Describe()) : Reply::Fail(set.error()));
            });

  // The copy is made on the worker: the window's thread never waits for Argon2 or the disk.
  table.Add("copies_make", {{"occasion", Param::Type::kString}, {"day", Param::Type::kString}},
            [&copies, &worker](Request& request, Respond respond) {
              const auto& occasion = request.args["occasion"].get_ref<const std::string&>();
              if (occasion != "shift_close" && occasion != "day_start") {
                respond(Reply::Fail(kInvalid));
                return;
              }
              Occasion kind = occasion == "shift_close" ? Occasion::kShiftClose : Occasion::kDayStart;
              worker.Post([&copies, kind, day = request.args["day"].get<std::string>(), respond = std::move(respond)] {
                respond(Reply::Json(copies.Make(kind, day)));
              });
            });
}

Status StartCopiesModule(bridge::ModuleHost& host) {
  auto* store = host.Find<store::Store>();
  if (store == nullptr) return Error{"the copies need the store"};
  auto& module = host.Keep(std::make_unique<CopiesModule>(*store));
  RegisterCopiesCommands(host.commands(), module.copies, ChooseFolder, module.worker);
  return Ok{};
}

}  // namespace qantel::copies
