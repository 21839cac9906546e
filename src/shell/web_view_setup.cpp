#include "shell/web_view_setup.h"

#include <webkit2/webkit2.h>

namespace velmora::shell {

WebKitWebView* WebViewSetup::make_view(WebKitWebContext* context, WebKitUserContentManager* content) const {
  WebKitWebView* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  // Drawn by the CPU: with the GL compositor a first start waits most of a second for its
  // shaders to compile before the first frame, and these flat screens need no GPU.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return view;
}

}  // namespace velmora::shell
