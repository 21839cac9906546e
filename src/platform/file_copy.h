#pragma once
// Copying one file to a new name, for a move that a rename cannot make.
#include <string_view>

#include "platform/result.h"

namespace velmora {

// Copies `from` in one folder to `to` in another (or the same), which must not exist yet: the
// same bytes, permission bits and times, flushed to disk before it counts as done. A symbolic
// link is copied as the link, never as what it points to; anything else that is no regular file
// is refused as read_regular_file refuses it. A failed copy leaves no `to` behind.
// The folders are descriptors the caller holds.
Status copy_file(int from_folder, std::string_view from, int to_folder, std::string_view to);

}  // namespace velmora
