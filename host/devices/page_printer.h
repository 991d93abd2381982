// Silent printing of the main window's page: a WebKit print operation on the
// named printer with a custom paper of exactly the asked size, no margins,
// backgrounds on and no dialog.
#pragma once

#include <webkit/webkit.h>

#include <chrono>
#include <deque>

#include "devices/print_request.h"

namespace qantel::devices {

class PagePrinter {
 public:
  PagePrinter();
  ~PagePrinter();
  PagePrinter(const PagePrinter&) = delete;
  PagePrinter& operator=(const PagePrinter&) = delete;

  // The web view whose page is printed (main thread). Held weakly.
  void Attach(WebKitWebView* view);

  // From any thread: queues the job for the main loop; `done` is called
  // there once, with "" or the outcome's error text. Every WebKit and GTK
  // object of the job lives and dies on the main thread.
  bool Post(const PrintRequest& request, PrintDone done);

 private:
  struct Queued {
    PrintRequest request;
    PrintDone done;
    std::chrono::steady_clock::time_point posted;
  };
  // WebKit runs one print operation of a page at a time: two at once never
  // finish. Jobs wait here, and the next starts when the running one has
  // finished or has run longer than the caller waits for it.
  void Enqueue(Queued job);
  void StartNext();
  void Finished(unsigned serial);
  static gboolean OnOverdue(gpointer self);

  GWeakRef view_;
  std::deque<Queued> waiting_;
  bool running_ = false;
  unsigned serial_ = 0;  // of the running job
  guint overdue_source_ = 0;
};

}  // namespace qantel::devices
