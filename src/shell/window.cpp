#include "shell/window.h"

#include "shell/diagnostic.h"
#include "shell/navigation_rule.h"
#include "shell/window_settings.h"

namespace velmora::shell {

ShellWindow::ShellWindow(const AppContext& context, WebKitWebView* view)
    : context_(context), label_(context.config.window.label), view_(view) {
  const WindowConfig& config = context.config.window;
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, config.title.c_str());
  gtk_window_set_default_size(window_, config.width, config.height);
  gtk_window_set_resizable(window_, config.resizable);
  gtk_window_set_decorated(window_, config.decorations);
  gtk_window_set_deletable(window_, config.closable);
  gtk_window_set_keep_above(window_, config.alwaysOnTop);
  gtk_window_set_keep_below(window_, config.alwaysOnBottom);
  gtk_window_set_skip_taskbar_hint(window_, config.skipTaskbar);
  gtk_window_set_accept_focus(window_, config.focusable);
  gtk_window_set_focus_on_map(window_, config.focus);
  gtk_window_set_position(window_, config.center ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);

  GdkGeometry limits{};
  int hints = 0;
  if (config.minWidth || config.minHeight) {
    limits.min_width = config.minWidth.value_or(0);
    limits.min_height = config.minHeight.value_or(0);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (config.maxWidth || config.maxHeight) {
    limits.max_width = config.maxWidth.value_or(G_MAXINT);
    limits.max_height = config.maxHeight.value_or(G_MAXINT);
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(window_, nullptr, &limits, GdkWindowHints(hints));

  // The icon's pixels stay where they are in the program's constant data.
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(context.window_icon.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                             int(kWindowIconSize), int(kWindowIconSize), int(kWindowIconSize * 4),
                                             nullptr, nullptr);
  gtk_window_set_icon(window_, icon);
  g_object_unref(icon);

  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_javascript(settings, !config.javascriptDisabled);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  g_signal_connect(view_, "load-changed", G_CALLBACK(load_changed), this);
  // The window shows only its own origin; a dropped file or link, a clicked link or a script
  // navigation elsewhere leaves the page as it is.
  g_signal_connect(view_, "decide-policy", G_CALLBACK(decide_policy), this);
  // The page closing itself (or WebDriver closing it) closes the window.
  g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
                     write_diagnostic(std::string("velmora: the web process ended (") +
                                      (reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory") + ")");
                   }),
                   nullptr);

  // Drops reach the page; a dropped file or link cannot navigate (decide_policy). Without
  // drag and drop the view takes no drops at all.
  if (!config.dragDropEnabled) gtk_drag_dest_unset(GTK_WIDGET(view_));
  if (config.zoomHotkeysEnabled) g_signal_connect(window_, "key-press-event", G_CALLBACK(zoom_key), view_);
  if (window_manager_functions(config) != GDK_FUNC_ALL) {
    g_signal_connect(window_, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                       const WindowConfig& c = static_cast<ShellWindow*>(self)->context_.config.window;
                       gdk_window_set_functions(gtk_widget_get_window(widget), window_manager_functions(c));
                     }),
                     this);
  }

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  if (config.fullscreen) gtk_window_fullscreen(window_);
  if (config.maximized) gtk_window_maximize(window_);
}

gboolean ShellWindow::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string origin = scheme_origin(static_cast<ShellWindow*>(self)->context_.config);
  if (uri && navigation_stays_in_window(uri, origin)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean ShellWindow::zoom_key(GtkWidget*, GdkEventKey* event, gpointer view) {
  WebKitWebView* web_view = WEBKIT_WEB_VIEW(view);
  const auto level = zoom_after_key(event->keyval, GdkModifierType(event->state), webkit_web_view_get_zoom_level(web_view));
  if (!level) return FALSE;
  webkit_web_view_set_zoom_level(web_view, *level);
  return TRUE;
}

void ShellWindow::load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  for (auto& callback : static_cast<ShellWindow*>(self)->committed_) callback();
}

void ShellWindow::call_page_function(std::string_view body, const Json& arguments) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  for (const auto& [name, value] : arguments.items()) {
    if (value.is_number_unsigned()) {
      g_variant_dict_insert_value(&dict, name.c_str(), g_variant_new_uint32(value.get<uint32_t>()));
    } else if (value.is_string()) {
      const auto& text = value.get_ref<const std::string&>();
      // A GVariant text must be UTF-8; JSON texts from json_text are.
      gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
      g_variant_dict_insert_value(&dict, name.c_str(), g_variant_new_take_string(valid));
    }
  }
  webkit_web_view_call_async_javascript_function(view_, body.data(), static_cast<gssize>(body.size()),
                                                 g_variant_dict_end(&dict), nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
}

bool ShellWindow::page_is_local() const {
  const char* uri = webkit_web_view_get_uri(view_);
  return uri && navigation_stays_in_window(uri, scheme_origin(context_.config));
}

void ShellWindow::show_and_load() {
  webkit_web_view_load_uri(view_, window_page_uri(context_.config).c_str());
  if (context_.config.window.visible) gtk_widget_show_all(GTK_WIDGET(window_));
}

}  // namespace velmora::shell
