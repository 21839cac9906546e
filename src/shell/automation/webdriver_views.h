#pragma once
// The web view as WebDriver drives it: automation allowed on the web context; each automation
// session is told the application's name and version and is handed the window's view, which
// says that it is driven. Given a test certificate, it is trusted for the loopback service
// and the page policy admits that service over HTTPS (test_certificate.h).
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/web_view_setup.h"

namespace velmora::shell {

class WebDriverViews : public WebViewSetup {
 public:
  explicit WebDriverViews(std::optional<std::string> certificate_file)
      : certificate_file_(std::move(certificate_file)) {}

  void web_context_made(WebKitWebContext* context, const AppContext& app, WindowView window_view) override;
  WebKitWebView* make_view(WebKitWebContext* context, WebKitUserContentManager* content) const override;
  SecurityPolicy page_policy(const SecurityPolicy& built_in) const override;

 private:
  static void session_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* session_view(WebKitAutomationSession* session, gpointer self);

  std::optional<std::string> certificate_file_;
  const AppContext* app_ = nullptr;
  WindowView window_view_;
  bool view_handed_ = false;
};

}  // namespace velmora::shell
