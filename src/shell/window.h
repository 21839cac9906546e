#pragma once
// The window and its web view, made from the window configuration.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/app_context.h"
#include "shell/page_script_runner.h"

namespace velmora::shell {

class ShellWindow : public PageScriptRunner {
 public:
  // Takes the floating reference of `view` (made by the web view setup).
  ShellWindow(const AppContext& context, WebKitWebView* view);
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;

  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  const std::string& label() const { return label_; }

  void call_page_function(std::string_view body, const Json& arguments) override;
  // Called each time a new page has been committed in the view.
  void on_page_committed(std::function<void()> callback) { committed_.push_back(std::move(callback)); }
  // The page comes from the shell's own scheme.
  bool page_is_local() const;

  void show_and_load();

 private:
  static gboolean decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer self);
  static gboolean zoom_key(GtkWidget* window, GdkEventKey* event, gpointer view);
  static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  const AppContext& context_;
  std::string label_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::vector<std::function<void()>> committed_;
};

}  // namespace velmora::shell
