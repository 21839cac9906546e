#pragma once
// How the dialog service puts its dialogs before the user and learns the answer. The program
// users run shows native dialogs (native_dialogs.h); the end-to-end tests' build answers them
// from a file instead.
#include <functional>
#include <string>

#include "host/json.h"
#include "shell/dialog_options.h"

typedef struct _GtkWindow GtkWindow;

namespace velmora::shell {

// What the page gets: the chosen path (a list when several may be chosen) or null when
// cancelled, for open and save; the label of the pressed button, for a message.
using DialogAnswer = std::function<void(Json)>;

class DialogPresenter {
 public:
  virtual ~DialogPresenter() = default;
  // Each answers exactly once, now or later, on the main thread. `parent` is the window the
  // dialog belongs to.
  virtual void open(GtkWindow* parent, const OpenOptions& options, DialogAnswer answer) = 0;
  virtual void save(GtkWindow* parent, const SaveOptions& options, DialogAnswer answer) = 0;
  virtual void message(GtkWindow* parent, const MessageOptions& options, DialogAnswer answer) = 0;
  // The page's alert box (`confirm` false) or confirm box; `done` is called exactly once with
  // true for OK, possibly before this returns.
  virtual void page_box(GtkWindow* parent, const std::string& text, bool confirm, std::function<void(bool)> done) = 0;
};

}  // namespace velmora::shell
