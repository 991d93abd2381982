// Test helper: saves images in a loop through the db_save command, printing
// each index once its save has answered, until it is killed.
//   store_crash_writer <data folder> <first index>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bridge/dispatcher.h"
#include "store/store.h"
#include "store/store_commands.h"
#include "store/testing/crash_image.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  auto store = qantel::store::OpenStore(argv[1]);
  if (!store) {
    std::fprintf(stderr, "%s\n", store.error().c_str());
    return 1;
  }
  qantel::bridge::CommandTable table;
  qantel::store::RegisterStoreCommands(table, **store);
  for (std::uint64_t index = std::strtoull(argv[2], nullptr, 10);; ++index) {
    qantel::bridge::Request request;
    request.command = "db_save";
    request.raw_body = qantel::testing::CrashImage(index);
    bool saved = false;
    qantel::bridge::Dispatch(table, std::move(request),
                             [&](qantel::bridge::Reply reply) {
                               saved = reply.kind !=
                                       qantel::bridge::Reply::Kind::kError;
                             });
    if (!saved) return 1;
    std::string line = std::to_string(index) + "\n";
    if (write(STDOUT_FILENO, line.data(), line.size()) < 0) return 1;
  }
}
