#include "shell/application.h"

#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <optional>
#include <stdexcept>

#include "shell/command_key.h"
#include "shell/diagnostic.h"
#include "shell/json_text.h"
#include "shell/main_loop.h"
#include "shell/page_scripts.h"
#include "shell/scheme_paths.h"
#include "shell/services/app_service.h"
#include "shell/services/event_service.h"
#include "shell/window.h"

namespace velmora::shell {

struct Application::State {
  std::string key;
  std::unique_ptr<const AppContext> context;
  std::vector<std::unique_ptr<PluginService>> services;  // core services first, then the plug-ins
  EventService* events = nullptr;
  std::unique_ptr<Bridge> bridge;
  PendingReplies replies;
  std::unique_ptr<WebViewSetup> views;
  SecurityPolicy page_policy;  // as the page is served with it
  WebKitWebContext* web_context = nullptr;
  std::unique_ptr<ShellWindow> window;
  GMainLoop* loop = nullptr;
  std::optional<std::string> startup_failure;  // the loop stopped because the window could not be made
};

namespace {

using State = Application::State;

// Stops the loop; Application::run then reports the failure.
void setup_failed(State& state, const std::string& why) {
  if (!state.startup_failure) state.startup_failure = "Failed to setup app: " + why;
  g_main_loop_quit(state.loop);
}

// Events of the host's commands, from any thread, delivered into the page on the main loop.
class MainLoopEvents : public EventSink {
 public:
  explicit MainLoopEvents(EventService* events) : events_(events) {}
  void emit(const std::string& event, const std::string& payload_json) override {
    EventService* events = events_;
    run_on_main([events, event, payload_json] { events->emit(event, payload_json); });
  }

 private:
  EventService* events_;
};

// --- the shell's own scheme -------------------------------------------------------------

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  const State& state = *static_cast<State*>(data);
  const EmbeddedFileTable& files = state.context->files;
  const char* path = webkit_uri_scheme_request_get_path(request);
  const std::string key = resolve_request_key(files, path ? path : "");
  std::optional<std::vector<uint8_t>> body = files.get_file(key);
  if (!body) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not among the program's files", key.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* bytes = new std::vector<uint8_t>(std::move(*body));
  GInputStream* stream = g_memory_input_stream_new_from_data(
      bytes->data(), static_cast<gssize>(bytes->size()), [](gpointer) {});
  // The buffer lives as long as the stream.
  g_object_set_data_full(G_OBJECT(stream), "velmora-bytes", bytes,
                         [](gpointer b) { delete static_cast<std::vector<uint8_t>*>(b); });

  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes->size()));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  const std::string content_type = content_type_for(key);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // The type as a header too: a fetch of a page file sees only the headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  if (is_page_key(key)) {
    const auto hashes = files.page_script_hashes(key);
    const std::string policy = policy_with_script_hashes(state.page_policy, hashes);
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// --- the bridge's channel ---------------------------------------------------------------

// A string member as the script value converts it, kept in that buffer: a body may be tens of
// megabytes.
std::optional<HeldText> held_string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<HeldText> text;
  if (value && jsc_value_is_string(value)) {
    gchar* converted = jsc_value_to_string(value);
    if (converted) {
      text.emplace(converted, std::strlen(converted), g_free);
    } else {
      text.emplace(std::string());
    }
  }
  if (value) g_object_unref(value);
  return text;
}

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  std::optional<HeldText> held = held_string_property(object, name);
  if (!held) return std::nullopt;
  return std::string(held->view());
}

// Whether the call carries a raw byte body. Its bytes are never read into the host: every
// command refuses such a body by its kind alone, and turning an array of tens of millions of
// numbers into JSON and a tree would hold the window's thread for seconds.
bool has_bytes_property(JSCValue* object) {
  JSCValue* value = jsc_value_object_get_property(object, "bytes");
  const bool bytes = value && jsc_value_is_array(value);
  if (value) g_object_unref(value);
  return bytes;
}

std::string answer_envelope(const Answer& answer) {
  if (!answer.ok) return "{\"ok\":false,\"error\":" + json_text(Json(answer.text)) + "}";
  // Made in one piece: an answer may be tens of megabytes, and a second growth would copy it.
  constexpr std::string_view kOpen = "{\"ok\":true,\"value\":";
  std::string envelope;
  envelope.reserve(kOpen.size() + answer.text.size() + 1);
  envelope.append(kOpen).append(answer.text).push_back('}');
  return envelope;
}

// A byte array's JSON text is the reply itself, without the envelope: one copy fewer of its
// 3.6 characters a byte, and the page tells it by its "[" (an envelope is an object).
JSCValue* reply_value(JSCContext* js, Answer answer) {
  std::string text = answer.ok && answer.byte_array ? std::move(answer.text) : answer_envelope(answer);
  // Handed over with its length: jsc_value_new_string measures and converts a C string
  // several times slower (about 80 against 20 ms for a 28 MB byte-array text).
  auto* held = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(held->data(), held->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, held);
  JSCValue* value = jsc_value_new_string_from_bytes(js, bytes);
  g_bytes_unref(bytes);
  return value;
}

// Gives an answer to the page's reply. Made, called and released on the main thread only:
// it holds the last references of both WebKit objects.
PendingReplies::Give reply_giver(WebKitScriptMessageReply* reply, JSCContext* js) {
  struct Held {
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    ~Held() {
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    }
  };
  std::shared_ptr<Held> held(new Held{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(js))});
  return [held](Answer answer) {
    JSCValue* value = reply_value(held->js, std::move(answer));
    webkit_script_message_reply_return_value(held->reply, value);
    g_object_unref(value);
  };
}

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  State& state = *static_cast<State*>(data);
  RawCall call;
  if (message && jsc_value_is_object(message)) {
    call.key = string_property(message, "key");
    call.name = string_property(message, "name");
    call.body = held_string_property(message, "body");
    call.bytes = has_bytes_property(message);
  }
  CallOrigin origin{state.window ? state.window->label() : std::string(),
                    state.window && state.window->page_is_local()};

  // The reply and its script context stay with the main loop; the call carries only a number.
  // A call the bridge drops lets go of its responder unanswered, which drops the reply too.
  const uint64_t id = state.replies.add(reply_giver(reply, jsc_value_get_context(message)));
  try {
    state.bridge->handle(std::move(call), origin, main_loop_responder(state.replies, id),
                         std::make_shared<MainLoopEvents>(state.events));
  } catch (const std::exception& e) {
    write_diagnostic(std::string("velmora: a command call failed in the bridge: ") + e.what());
  }
  return TRUE;
}

// --- the window -------------------------------------------------------------------------

WebKitUserContentManager* make_content_manager(State& state) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeChannel, nullptr)) {
    g_object_unref(content);
    throw std::runtime_error("the command channel could not be registered");
  }
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kBridgeChannel).c_str(),
                   G_CALLBACK(on_bridge_message), &state);

  std::vector<std::string> parts;
  for (const auto& service : state.services) {
    std::string part = service->page_script();
    if (!part.empty()) parts.push_back(std::move(part));
  }
  const std::string script = bridge_start_script(state.key, parts);
  // Only the shell's own pages get the bridge, and only in the top frame.
  const std::string own_pages = scheme_origin(state.context->config) + "/*";
  const gchar* allow_list[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
  return content;
}

WebKitWebContext* make_web_context(State& state) {
  const AppContext& context = *state.context;
  WebKitWebsiteDataManager* data =
      context.config.window.incognito
          ? webkit_website_data_manager_new_ephemeral()
          : webkit_website_data_manager_new("base-data-directory", context.web_view_profile.data.c_str(),
                                            "base-cache-directory", context.web_view_profile.cache.c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_register_uri_scheme(web_context, context.config.scheme.c_str(), serve_request, &state, nullptr);
  return web_context;
}

void create_window(State& state) {
  if (state.window) return;
  WebKitUserContentManager* content = make_content_manager(state);
  WebKitWebView* view = state.views->make_view(state.web_context, content);
  g_object_unref(content);
  state.window = std::make_unique<ShellWindow>(*state.context, view);
  ShellWindow& window = *state.window;
  // Closing the only window ends the process at once; running jobs are cut off.
  g_signal_connect(window.gtk_window(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { end_process(0); }),
                   nullptr);
  for (auto& service : state.services) service->window_created(window);
  window.show_and_load();
}

// The window's view, made with the window when there is none yet; nullptr when the window
// cannot be made (the loop then stops with the reason).
WebKitWebView* window_view(State& state) {
  try {
    create_window(state);
  } catch (const std::exception& e) {
    setup_failed(state, e.what());
    return nullptr;
  }
  return state.window->web_view();
}

gboolean first_turn(gpointer data) {
  State& state = *static_cast<State*>(data);
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    setup_failed(state, std::string("cannot open the display") + (display && *display ? std::string(" ") + display : ""));
    return G_SOURCE_REMOVE;
  }
  try {
    state.web_context = make_web_context(state);
    state.views->web_context_made(state.web_context, *state.context, [&state] { return window_view(state); });
    create_window(state);
  } catch (const std::exception& e) {
    setup_failed(state, e.what());
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

ApplicationBuilder::ApplicationBuilder() : key_(make_command_key()) {}

ApplicationBuilder& ApplicationBuilder::plugin(std::unique_ptr<PluginService> service) {
  plugins_.push_back(std::move(service));
  return *this;
}

ApplicationBuilder& ApplicationBuilder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::web_view_setup(std::unique_ptr<WebViewSetup> views) {
  views_ = std::move(views);
  return *this;
}

std::unique_ptr<Application> ApplicationBuilder::build(std::unique_ptr<const AppContext> context) {
  auto state = std::make_unique<State>();
  state->key = key_;
  state->context = std::move(context);
  const BuiltInConfig& config = state->context->config;

  state->services.push_back(std::make_unique<AppService>(config.product_name, config.version, config.identifier));
  auto events = std::make_unique<EventService>();
  state->events = events.get();
  state->services.push_back(std::move(events));
  for (auto& plugin : plugins_) state->services.push_back(std::move(plugin));
  plugins_.clear();

  state->bridge = std::make_unique<Bridge>(state->key, state->context->grants, handler_,
                                           [](const std::string& line) { write_diagnostic(line); });
  for (auto& service : state->services) {
    service->application_built(*state->context);
    state->bridge->add_service(*service);
  }
  state->views = views_ ? std::move(views_) : std::make_unique<WebViewSetup>();
  state->page_policy = state->views->page_policy(state->context->config.page_security_policy);
  state->loop = g_main_loop_new(nullptr, FALSE);
  return std::make_unique<Application>(std::move(state));
}

Application::Application(std::unique_ptr<State> state) : state_(std::move(state)) {}
Application::~Application() = default;

void Application::run() {
  g_idle_add(first_turn, state_.get());
  g_main_loop_run(state_->loop);
  if (state_->startup_failure) throw StartupFailure(*state_->startup_failure);
  // Otherwise the loop only stops when the process ends; should it ever return, end as a closed window.
  end_process(0);
}

}  // namespace velmora::shell
