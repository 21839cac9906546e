#pragma once
// The few file-system questions and writes the scan, the job and the covers need, with the
// system's error texts.
#include <string>
#include <string_view>

#include "host/result.h"

namespace velmora {

// Metadata with links followed; an entry whose metadata cannot be read is neither.
bool is_directory(const std::string& path);
bool is_regular_file(const std::string& path);
// Anything whose metadata can be read, following links.
bool path_exists(const std::string& path);

// Creates the folder and every missing ancestor; an existing folder is success.
Status create_folder_tree(const std::string& path);

// Creates or truncates the file and writes every byte.
Status write_whole_file(const std::string& path, std::string_view bytes);

// Removes the tree below and including `path`; links inside are removed, not followed.
Status remove_tree(const std::string& path);

}  // namespace velmora
