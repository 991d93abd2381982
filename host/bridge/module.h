// Host modules. At start-up each module, in the order of the module list
// (app/host_modules.cc), builds its own state and adds its commands, bound
// to that state, to the one command table. A module that needs another's
// state (the store's, say) finds it by type.
#pragma once

#include <filesystem>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "bridge/command.h"
#include "common/result.h"

namespace qantel::bridge {

class ModuleHost {
 public:
  explicit ModuleHost(std::filesystem::path data_folder)
      : data_folder_(std::move(data_folder)) {}
  ModuleHost(const ModuleHost&) = delete;
  ModuleHost& operator=(const ModuleHost&) = delete;
  // Later modules' state goes first: it may point into earlier modules'.
  ~ModuleHost() {
    while (!kept_.empty()) kept_.pop_back();
  }

  // The application data folder; it exists and is locked for this process.
  const std::filesystem::path& data_folder() const { return data_folder_; }
  CommandTable& commands() { return commands_; }
  const CommandTable& commands() const { return commands_; }

  // Keeps a module's state for the life of the process.
  template <typename T>
  T& Keep(std::unique_ptr<T> state) {
    T& kept = *state;
    kept_.push_back({std::type_index(typeid(T)), std::shared_ptr<void>(std::move(state))});
    return kept;
  }
  // State an earlier module kept; null when none.
  template <typename T>
  T* Find() const {
    for (const Kept& k : kept_) {
      if (k.type == std::type_index(typeid(T))) return static_cast<T*>(k.state.get());
    }
    return nullptr;
  }

 private:
  struct Kept {
    std::type_index type;
    std::shared_ptr<void> state;
  };
  std::filesystem::path data_folder_;
  CommandTable commands_;
  std::vector<Kept> kept_;
};

// A module's start-up step: builds its state and adds its commands. An
// error ends start-up; its text follows "error while running Qantel: ".
using ModuleStart = Status (*)(ModuleHost& host);

}  // namespace qantel::bridge
