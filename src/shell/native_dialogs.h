#pragma once
// The dialogs of the program users run: GtkFileChooserNative for files and folders,
// GtkMessageDialog for messages and for the page's alert and confirm boxes.
#include "shell/dialog_presenter.h"

namespace velmora::shell {

class NativeDialogs : public DialogPresenter {
 public:
  void open(GtkWindow* parent, const OpenOptions& options, DialogAnswer answer) override;
  void save(GtkWindow* parent, const SaveOptions& options, DialogAnswer answer) override;
  void message(GtkWindow* parent, const MessageOptions& options, DialogAnswer answer) override;
  void page_box(GtkWindow* parent, const std::string& text, bool confirm, std::function<void(bool)> done) override;
};

}  // namespace velmora::shell
