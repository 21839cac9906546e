#include "shell/native_dialogs.h"

#include <gtk/gtk.h>

#include <memory>

namespace velmora::shell {
namespace {

constexpr int kOkResponse = 1;
constexpr int kCancelResponse = 2;

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning:
      return GTK_MESSAGE_WARNING;
    case MessageKind::Error:
      return GTK_MESSAGE_ERROR;
    case MessageKind::Info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& pattern : filter_patterns(f)) gtk_file_filter_add_pattern(filter, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

// The chosen path or paths as the page gets them; null when cancelled.
Json chooser_answer(GtkFileChooser* chooser, bool multiple) {
  if (!multiple) {
    gchar* path = gtk_file_chooser_get_filename(chooser);
    if (!path) return nullptr;
    Json answer = std::string(path);
    g_free(path);
    return answer;
  }
  Json paths = Json::array();
  GSList* list = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = list; item; item = item->next) {
    paths.push_back(std::string(static_cast<char*>(item->data)));
    g_free(item->data);
  }
  g_slist_free(list);
  return paths.empty() ? Json(nullptr) : paths;
}

struct ChooserCall {
  DialogAnswer answer;
  bool multiple = false;
};

void chooser_response(GtkNativeDialog* dialog, int response, gpointer data) {
  std::unique_ptr<ChooserCall> call(static_cast<ChooserCall*>(data));
  Json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) answer = chooser_answer(GTK_FILE_CHOOSER(dialog), call->multiple);
  call->answer(std::move(answer));
  g_object_unref(dialog);
}

void run_chooser(GtkFileChooserNative* native, DialogAnswer answer, bool multiple) {
  auto* call = new ChooserCall{std::move(answer), multiple};
  g_signal_connect(native, "response", G_CALLBACK(chooser_response), call);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

GtkWidget* new_message_dialog(GtkWindow* parent, const MessageOptions& options) {
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             message_type(options.kind), GTK_BUTTONS_NONE, "%s",
                                             options.message.c_str());
  if (!options.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
  if (options.cancel_label) gtk_dialog_add_button(GTK_DIALOG(dialog), options.cancel_label->c_str(), kCancelResponse);
  gtk_dialog_add_button(GTK_DIALOG(dialog), options.ok_label.c_str(), kOkResponse);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), kOkResponse);
  return dialog;
}

struct MessageCall {
  DialogAnswer answer;
  MessageOptions options;
};

void message_response(GtkDialog* dialog, int response, gpointer data) {
  std::unique_ptr<MessageCall> call(static_cast<MessageCall*>(data));
  // The cancel button and closing the dialog both answer the cancel label.
  const std::string& label = response == kOkResponse ? call->options.ok_label : call->options.closed_answer();
  call->answer(Json(label));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// The page's alert and confirm boxes, answered when the native dialog closes.
struct PageBoxCall {
  std::function<void(bool)> done;
};

void page_box_response(GtkDialog* native, int response, gpointer data) {
  std::unique_ptr<PageBoxCall> call(static_cast<PageBoxCall*>(data));
  call->done(response == kOkResponse);
  gtk_widget_destroy(GTK_WIDGET(native));
}

}  // namespace

void NativeDialogs::open(GtkWindow* parent, const OpenOptions& options, DialogAnswer answer) {
  const char* title = options.title.empty() ? (options.directory ? "Select folder" : "Open file")
                                            : options.title.c_str();
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      title, parent, options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  add_filters(chooser, options.filters);
  if (options.default_path) {
    if (g_file_test(options.default_path->c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, options.default_path->c_str());
    } else {
      gtk_file_chooser_set_filename(chooser, options.default_path->c_str());
    }
  }
  run_chooser(native, std::move(answer), options.multiple);
}

void NativeDialogs::save(GtkWindow* parent, const SaveOptions& options, DialogAnswer answer) {
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(options.title.empty() ? "Save file" : options.title.c_str(), parent,
                                  GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  add_filters(chooser, options.filters);
  if (options.default_path && !options.default_path->empty()) {
    const std::string& proposed = *options.default_path;
    gchar* folder = g_path_get_dirname(proposed.c_str());
    gchar* name = g_path_get_basename(proposed.c_str());
    if (g_path_is_absolute(proposed.c_str()) && g_file_test(folder, G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, folder);
    }
    gtk_file_chooser_set_current_name(chooser, name);
    g_free(folder);
    g_free(name);
  }
  run_chooser(native, std::move(answer), false);
}

void NativeDialogs::message(GtkWindow* parent, const MessageOptions& options, DialogAnswer answer) {
  GtkWidget* dialog = new_message_dialog(parent, options);
  auto* call = new MessageCall{std::move(answer), options};
  g_signal_connect(dialog, "response", G_CALLBACK(message_response), call);
  gtk_widget_show_all(dialog);
}

void NativeDialogs::page_box(GtkWindow* parent, const std::string& text, bool confirm,
                             std::function<void(bool)> done) {
  MessageOptions options;
  options.message = text;
  options.title = parent && gtk_window_get_title(parent) ? gtk_window_get_title(parent) : "";
  if (confirm) {
    options.ok_label = "OK";
    options.cancel_label = "Cancel";
  }
  GtkWidget* native = new_message_dialog(parent, options);
  g_signal_connect(native, "response", G_CALLBACK(page_box_response), new PageBoxCall{std::move(done)});
  gtk_widget_show_all(native);
}

}  // namespace velmora::shell
