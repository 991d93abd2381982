// The main thread: the one that runs the default GLib main context. GTK and
// WebKit objects may only be used and released there; work from a worker
// thread reaches them through RunOnMainThread.
// Threads: every function here may be called from any thread.
#pragma once

#include <glib-object.h>

#include <functional>
#include <memory>

namespace qantel::platform {

// True on the thread that owns the default main context (inside the running
// application's main loop).
bool OnMainThread();

// Runs job on the main thread: at once when called there, otherwise from the
// main loop, in the order posted. The job is also destroyed there.
void RunOnMainThread(std::function<void()> job);

// Drops one reference of a GObject on the main thread, whichever thread
// calls this.
void UnrefOnMainThread(gpointer object);

// A shared reference to a GObject that any thread may copy and drop: the
// last copy gives the object's reference back on the main thread. Use the
// object itself only on the main thread.
template <typename T>
class MainThreadRef {
 public:
  MainThreadRef() = default;
  // Takes over one reference the caller owns.
  static MainThreadRef Adopt(T* object) {
    MainThreadRef ref;
    ref.object_ = std::shared_ptr<T>(object, [](T* o) { UnrefOnMainThread(o); });
    return ref;
  }
  T* get() const { return object_.get(); }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  std::shared_ptr<T> object_;
};

}  // namespace qantel::platform
