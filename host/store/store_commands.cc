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

// The description of a snapshot the page sends with it: "x-sales" and
// "x-last" (either both or neither).
Result<std::optional<SnapshotInfo>> InfoHeaders(const Request& request) {
  bool has_sales = request.headers.contains("x-sales");
  if (!has_sales && !request.headers.contains("x-last")) return std::optional<SnapshotInfo>();
  auto sales = bridge::PrintableHeader(request, "x-sales");
  auto last = bridge::PrintableHeader(request, "x-last");
  if (!sales || !last) return Error{kInvalid};
  std::int64_t count = -1;
  if (!sales->empty() && sales->size() <= 16 &&
      sales->find_first_not_of("0123456789") == std::string_view::npos) {
    count = std::stoll(std::string(*sales));
  }
  auto info = MakeSnapshotInfo(count, *last);
  if (!info) return Error{kInvalidInput};
  return std::optional<SnapshotInfo>(*info);
}

Reply SnapSave(Request& request, Store& store) {
  auto day = bridge::PrintableHeader(request, "x-day");
  if (!day || !request.raw_body) return Reply::Fail(kInvalid);
  auto info = InfoHeaders(request);
  if (!info) return Reply::Fail(info.error());
  return NullOr(store.SaveSnapshot(*day, *request.raw_body, *info));
}

Reply SnapList(Request&, Store& store) {
  auto days = store.ListSnapshotDays();
  if (!days) return Reply::Fail(days.error());
  return Reply::Json(*days);
}

// Newest first: [{"day", "sales", "last"}], without the two when the
// snapshot has no description.
Reply SnapInfo(Request&, Store& store) {
  auto entries = store.ListSnapshots();
  if (!entries) return Reply::Fail(entries.error());
  nlohmann::json out = nlohmann::json::array();
  for (const auto& entry : *entries) {
    nlohmann::json item = entry.info ? SnapshotInfoJson(*entry.info) : nlohmann::json::object();
    item["day"] = entry.day;
    out.push_back(std::move(item));
  }
  return Reply::Json(std::move(out));
}

// {"day", "sales", "last"} → {"exists": true} when the day has its
// snapshot, {"exists": false} once it is on its way.
Reply SnapTake(Request& request, Store& store) {
  auto day = bridge::StringArg(request, "day");
  auto sales = bridge::IntegerArg(request, "sales");
  auto last = bridge::StringArg(request, "last");
  if (!day || !sales || !last) return Reply::Fail(kInvalid);
  auto info = MakeSnapshotInfo(*sales, *last);
  if (!info) return Reply::Fail(kInvalidInput);
  auto taken = store.TakeSnapshot(*day, *info);
  if (!taken) return Reply::Fail(taken.error());
  return Reply::Json({{"exists", *taken}});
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
    if (!request.raw_body) return respond(Reply::Fail(kInvalid));
    store.PostAppend(std::move(*request.raw_body),
                     [respond = std::move(respond)](Status appended) { respond(NullOr(appended)); });
  });
  table.Add("snap_save", WithStore(store, SnapSave));
  table.Add("snap_list", WithStore(store, SnapList));
  table.Add("snap_info", WithStore(store, SnapInfo));
  table.Add("snap_take",
            {{"day", bridge::Param::Type::kString},
             {"sales", bridge::Param::Type::kInteger},
             {"last", bridge::Param::Type::kString}},
            WithStore(store, SnapTake));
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
