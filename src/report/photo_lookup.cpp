#include "report/photo_lookup.h"

#include "host/given_paths.h"

namespace velmora::report {

namespace {

bool is_photo_at(FolderBelow folder, const std::string& name) {
  return type_below(folder, name, LastLink::follow) == EntryType::file;
}

// The listing's type settles it unless the name is a link (followed) or of a type not told.
bool listed_photo_at(const FolderNames::Names& listed, FolderBelow folder, const std::string& name) {
  const auto it = listed.find(name);
  if (it == listed.end()) return false;
  if (it->second == EntryType::file) return true;
  if (!it->second || it->second == EntryType::link) return is_photo_at(folder, name);
  return false;
}

}  // namespace

std::vector<std::string_view> path_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) {
      segments.push_back(path.substr(start));
      return segments;
    }
    segments.push_back(path.substr(start, end - start));
    start = end + 1;
  }
}

bool names_file_inside(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
  const bool drive_letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
  if (path.size() >= 2 && drive_letter && path[1] == ':') return false;
  if (path.find('\0') != std::string_view::npos) return false;  // no file name holds one
  const std::vector<std::string_view> segments = path_segments(path);
  for (std::string_view segment : segments) {
    if (segment == "..") return false;
  }
  return !segments.back().empty() && segments.back() != ".";
}

std::string with_extension(std::string_view name, std::string_view extension) {
  const size_t dot = name.rfind('.');
  std::string result(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
  result.append(".").append(extension);
  return result;
}

std::optional<SourcePhoto> locate_source(FolderWalker& walker, std::string_view folder, std::string_view path,
                                         FolderNames* names) {
  if (!names_file_inside(path)) return std::nullopt;
  std::vector<std::string_view> segments = path_segments(path);
  const std::string_view last = segments.back();
  segments.pop_back();
  const Result<FolderBelow> opened = walker.open(segments);
  if (!opened) return std::nullopt;
  const FolderBelow parent = *opened;
  const FolderNames::Names* listed = names ? names->of(parent) : nullptr;

  for (std::string_view extension : kPhotoExtensions) {
    std::string name = with_extension(last, extension);
    if (!(listed ? listed_photo_at(*listed, parent, name) : is_photo_at(parent, name))) continue;
    std::string relative(path.substr(0, path.size() - last.size()));
    for (char& c : relative) {
      if (c == '\\') c = '/';
    }
    relative += name;
    return SourcePhoto{parent.fd, std::move(name), extension, join_path(folder, relative)};
  }
  return std::nullopt;
}

std::optional<std::string> find_source_jpeg(const std::string& folder, std::string_view path,
                                            const DeniedPlaces& denied) {
  const Result<HeldFolder> root = open_folder(folder, denied);
  if (!root) return std::nullopt;
  FolderWalker walker(*root);
  auto found = locate_source(walker, folder, path);
  if (!found) return std::nullopt;
  return std::move(found->display_path);
}

}  // namespace velmora::report
