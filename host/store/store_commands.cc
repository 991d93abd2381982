#include "store/store_commands.h"

#include "bridge/args.h"
#include "store/day_text.h"
#include "store/store.h"
#include "store/store_error.h"

namespace qantel::store {
namespace {

using bridge::HostState;
using bridge::Reply;
using bridge::Request;
using bridge::Respond;

// Runs body with the store, or answers "invalid" when start-up left none.
template <typename Body>
bridge::Command WithStore(Body body) {
  return [body](Request& request, HostState& state, Respond respond) {
    if (!state.store) return respond(Reply::Fail(kInvalid));
    respond(body(request, *state.store));
  };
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

Reply SnapSave(Request& request, Store& store) {
  auto day = request.headers.find("x-day");
  if (day == request.headers.end() || !IsPrintableHeaderValue(day->second) ||
      !request.raw_body) {
    return Reply::Fail(kInvalid);
  }
  return NullOr(store.SaveSnapshot(day->second, *request.raw_body));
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

void RegisterStoreCommands(bridge::CommandTable& table) {
  table.Add("db_load", WithStore(DbLoad));
  table.Add("db_save", WithStore(DbSave));
  table.Add("snap_save", WithStore(SnapSave));
  table.Add("snap_list", WithStore(SnapList));
  table.Add("snap_load", {{"day", bridge::Param::Type::kString}},
            WithStore(SnapLoad));
}

}  // namespace qantel::store
