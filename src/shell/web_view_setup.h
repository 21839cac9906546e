#pragma once
// What is made around the window's web view: additions to its web context, the view itself
// and the policy the page is served with. The program users run uses this class as it is;
// the end-to-end tests' build brings its own.
#include <functional>

#include "shell/app_context.h"
#include "shell/security_policy.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace velmora::shell {

// Makes the window when there is none yet and gives its web view; nullptr when the window
// cannot be made (start-up then fails).
using WindowView = std::function<WebKitWebView*()>;

class WebViewSetup {
 public:
  virtual ~WebViewSetup() = default;
  // Called once on the main thread with the web context, before the window is made. May throw:
  // start-up then fails with the reason.
  virtual void web_context_made(WebKitWebContext* /*context*/, const AppContext& /*app*/, WindowView /*window_view*/) {}
  // The window's web view in `context`, with `content` as its user content manager.
  virtual WebKitWebView* make_view(WebKitWebContext* context, WebKitUserContentManager* content) const;
  // The policy the page is served with.
  virtual SecurityPolicy page_policy(const SecurityPolicy& built_in) const { return built_in; }
};

}  // namespace velmora::shell
