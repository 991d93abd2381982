#include "store/store_commands.h"


#include "bridge/args.h"
#include "bridge/request_checks.h"
#include "store/store_error.h"

namespace qantel::store {
namespace {


using bridge::Reply;
using bridge::Request;
using bridge::Respond;

// A command of the store that answers before it returns.
template <typename Body>
bridge::Command WithStore(Store& store, Body body) {
  return [&store, body](Request& request, Respond respond) { respond(body(request, store)); };
}

Reply BytesOr(Result<std::vector<std::uint8_t>> result) {
  if (!result) return Reply::Fail(result.error());
  return Reply::Bytes(std::move(*result));
}

Reply NullOr(const Status& status) {
  if (!status) return Reply::Fail(status.error());
  return Reply::Json(nullptr);
}

Reply DbLoad(Request&, Store& store) { return BytesOr(store.LoadDatabase()); }

Reply DbSave(Request& request, Store& store) {
  if (!request.raw_body) return Reply::Fail(kInvalid);
  return NullOr(store.SaveDatabase(*request.raw_body));
}

Reply DbJournalState(Request&, Store& store) {
  LoadReport report = store.last_load();
  nlohmann::json lost = nullptr;
  if (report.lost_after) lost = {{"after", *report.lost_after}, {"files", report.set_aside}};
  return Reply::Json({{"marks", report.marks}, {"lost", lost}, {"setAside", report.set_aside}});
}

Reply SnapSave(Request& request, Store& store) {
  auto day = bridge::PrintableHeader(request, "x-day");
  if (!day || !request.raw_body) return Reply::Fail(kInvalid);
  return NullOr(store.SaveSnapshot(*day, *request.raw_body));
}

Reply SnapList(Request&, Store& store) {
  auto days = store.ListSnapshotDays();
  if (!days) return Reply::Fail(days.error());
  return Reply::Json(*days);
}

Reply SnapLoad(Request& request, Store& store) {
  auto day = bridge::StringArg(request, "day");
  if (!day) return Reply::Fail(day.error());
  return BytesOr(store.LoadSnapshot(*day));
}

}  // namespace

void RegisterStoreCommands(bridge::CommandTable& table, Store& store) {
  table.Add("db_load", WithStore(store, DbLoad));
  table.Add("db_save", WithStore(store, DbSave));
  table.Add("db_journal_state", WithStore(store, DbJournalState));
  // Appends wait for the disk on the store's own thread, one after another,
  // so the window never waits for a flush.
  table.Add("db_append", [&store](Request& request, bridge::Respond respond) {
    auto day = bridge::PrintableHeader(request, "x-day");
    if (!day || !request.raw_body) return respond(Reply::Fail(kInvalid));
    store.PostAppend(std::move(*request.raw_body), std::string(*day),
                     [respond = std::move(respond)](Status appended) { respond(NullOr(appended)); });
  });
  table.Add("snap_save", WithStore(store, SnapSave));
  table.Add("snap_list", WithStore(store, SnapList));
  table.Add("snap_load", {{"day", bridge::Param::Type::kString}},
            WithStore(store, SnapLoad));
}

Status StartStoreModule(bridge::ModuleHost& host) {
  auto store = OpenStore(host.data_folder());
  if (!store) return Error{store.error()};
  RegisterStoreCommands(host.commands(), host.Keep(std::move(*store)));
  return Ok{};
}

}  // namespace qantel::store
