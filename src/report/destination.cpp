#include "report/destination.h"

#include "report/photo_lookup.h"

namespace velmora::report {

Destination destination_of(std::string_view folder, std::string_view path, std::string_view extension) {
  // The rule cuts the path at "/"; a "\" left inside a segment still separates folders.
  std::string relative;
  const size_t first = path.find('/');
  if (first == std::string_view::npos) {
    relative.append("deleted/").append(path);
  } else {
    relative.append(path.substr(0, first)).append("/deleted").append(path.substr(first));
  }
  relative.append(".").append(extension);
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }

  Destination destination;
  const size_t last_slash = relative.rfind('/');
  for (std::string_view component : path_segments(std::string_view(relative).substr(0, last_slash))) {
    destination.folders.emplace_back(component);
  }
  destination.name = relative.substr(last_slash + 1);
  destination.display_folder = join_path(folder, std::string_view(relative).substr(0, last_slash));
  destination.display_path = join_path(folder, relative);
  return destination;
}

}  // namespace velmora::report
