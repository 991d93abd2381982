#include "devices/page_printer.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "platform/main_thread.h"

namespace qantel::devices {
namespace {

// One running print operation, freed when it has finished.
struct Job {
  unsigned serial;
  PrintDone done;
  std::string failure;  // set by "failed", which comes before "finished"
  std::function<void(unsigned)> finished;
};

void OnFailed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto* job = static_cast<Job*>(data);
  std::fprintf(stderr, "qantel: print failed: %s\n", error ? error->message : "unknown error");
  bool not_found = error && error->domain == WEBKIT_PRINT_ERROR &&
                   error->code == WEBKIT_PRINT_ERROR_PRINTER_NOT_FOUND;
  job->failure = not_found ? kPrinterUnavailable : kPrintFailed;
}

void OnFinished(WebKitPrintOperation* operation, gpointer data) {
  std::unique_ptr<Job> job(static_cast<Job*>(data));
  g_signal_handlers_disconnect_by_data(operation, data);
  g_object_unref(operation);
  job->done(job->failure);
  job->finished(job->serial);
}

}  // namespace

PagePrinter::PagePrinter() { g_weak_ref_init(&view_, nullptr); }

PagePrinter::~PagePrinter() {
  if (overdue_source_) g_source_remove(overdue_source_);
  g_weak_ref_clear(&view_);
}

void PagePrinter::Attach(WebKitWebView* view) { g_weak_ref_set(&view_, view); }

bool PagePrinter::Post(const PrintRequest& request, PrintDone done) {
  auto posted = std::chrono::steady_clock::now();
  platform::RunOnMainThread([this, job = Queued{request, std::move(done), posted}]() mutable {
    Enqueue(std::move(job));
  });
  return true;
}

void PagePrinter::Enqueue(Queued job) {
  waiting_.push_back(std::move(job));
  if (!running_) StartNext();
}

void PagePrinter::Finished(unsigned serial) {
  if (!running_ || serial != serial_) return;  // already given up on
  running_ = false;
  if (overdue_source_) {
    g_source_remove(overdue_source_);
    overdue_source_ = 0;
  }
  StartNext();
}

gboolean PagePrinter::OnOverdue(gpointer self) {
  auto* printer = static_cast<PagePrinter*>(self);
  printer->overdue_source_ = 0;
  printer->Finished(printer->serial_);
  return G_SOURCE_REMOVE;
}

void PagePrinter::StartNext() {
  while (!running_ && !waiting_.empty()) {
    Queued next = std::move(waiting_.front());
    waiting_.pop_front();
    // Its caller has given up waiting and shown the print dialog: printing it now would print twice.
    if (std::chrono::steady_clock::now() - next.posted >= kPrintTimeout) {
      next.done(kPrintFailed);
      continue;
    }
    auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&view_));
    if (!view) {
      next.done(kPrintFailed);
      continue;
    }
    running_ = true;
    ++serial_;
    overdue_source_ = g_timeout_add_seconds(kPrintTimeout.count(), &PagePrinter::OnOverdue, this);

    const PrintRequest& request = next.request;
    GtkPaperSize* paper = gtk_paper_size_new_custom("qantel-paper", "Qantel", request.width_mm,
                                                    request.height_mm, GTK_UNIT_MM);
    GtkPageSetup* setup = gtk_page_setup_new();
    gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_paper_size(setup, paper);
    gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_MM);

    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, request.printer.c_str());
    gtk_print_settings_set_paper_size(settings, paper);
    gtk_print_settings_set_orientation(settings, GTK_PAGE_ORIENTATION_PORTRAIT);

    webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(view), TRUE);
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    webkit_print_operation_set_page_setup(operation, setup);
    webkit_print_operation_set_print_settings(operation, settings);
    auto* job = new Job{serial_, std::move(next.done), "",
                        [this](unsigned serial) { Finished(serial); }};
    g_signal_connect(operation, "failed", G_CALLBACK(OnFailed), job);
    g_signal_connect(operation, "finished", G_CALLBACK(OnFinished), job);
    webkit_print_operation_print(operation);

    g_object_unref(settings);
    g_object_unref(setup);
    gtk_paper_size_free(paper);
    g_object_unref(view);
  }
}

}  // namespace qantel::devices
