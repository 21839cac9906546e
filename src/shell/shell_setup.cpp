#include "shell/shell_setup.h"

#include "shell/native_dialogs.h"

namespace velmora::shell {

ShellSetup plain_shell_setup() { return {std::make_unique<NativeDialogs>(), std::make_unique<WebViewSetup>()}; }

}  // namespace velmora::shell
