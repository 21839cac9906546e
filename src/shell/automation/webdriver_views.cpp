#include "shell/automation/webdriver_views.h"

#include "shell/automation/test_certificate.h"

namespace velmora::shell {

void WebDriverViews::web_context_made(WebKitWebContext* context, const AppContext& app, WindowView window_view) {
  app_ = &app;
  window_view_ = std::move(window_view);
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(session_started), this);
  if (certificate_file_) trust_test_certificate(context, *certificate_file_);
}

void WebDriverViews::session_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto& views = *static_cast<WebDriverViews*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, views.app_->config.product_name.c_str());
  const SemVer& version = views.app_->package.version;
  webkit_application_info_set_version(info, guint64(version.major), guint64(version.minor), guint64(version.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(session_view), self);
}

WebKitWebView* WebDriverViews::session_view(WebKitAutomationSession*, gpointer self) {
  auto& views = *static_cast<WebDriverViews*>(self);
  WebKitWebView* view = views.window_view_();
  // There is one window: a second browsing context cannot be made.
  if (!view || views.view_handed_) return nullptr;
  views.view_handed_ = true;
  return view;
}

WebKitWebView* WebDriverViews::make_view(WebKitWebContext* context, WebKitUserContentManager* content) const {
  // Without saying it is driven, the view is refused to the session ("The remote session failed
  // to create a new browsing context."). It keeps the GL compositor: WebKit's automation waits
  // for composited frames, and under CPU drawing some of its calls never return.
  return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                      "is-controlled-by-automation", TRUE, nullptr));
}

SecurityPolicy WebDriverViews::page_policy(const SecurityPolicy& built_in) const {
  return certificate_file_ ? policy_admitting_test_service(built_in) : built_in;
}

}  // namespace velmora::shell
