#pragma once
// Paths the commands take from the page: walked as the system takes them (a relative one from
// the working folder, links followed) but name by name, never into a denied place (the web
// view's profile), and then opened from what the walk reached, so what is judged is what is
// used. Every command that takes a path from the page goes through here.
#include <string>
#include <string_view>

#include "host/result.h"
#include "platform/files.h"
#include "platform/path_walk.h"

namespace velmora {

// The failure of a path that leads into a denied place, in each command's own form: after
// "read <path>: " or "write <path>: ", after a photo's "<path>: ", in a move log's
// "ERROR move <path>: ", alone where the command's other failures are bare. Such a path is
// walked no further than that place's door: see DeniedPlaces.
inline constexpr std::string_view kProfileRefusalText = "Refused: the path leads into the web view's profile";

// An empty path, or one holding NUL, names nothing (ENOENT).
WalkedPath walk_as_given(const std::string& path, PathEnd end, const DeniedPlaces& denied);

// Why a walk did not reach its end: the refusal (EACCES), or the system's error.
Error walk_failure(WalkedPath& walked);

// What a walk reached, opened: with OpenMode::read a path that ends at a folder itself ("/",
// "x/..") gives EISDIR, as reading a folder does.
Result<Fd> open_reached(const WalkedPath& walked, OpenMode mode);

// open_path for a path from the page: walked (links followed), then opened.
Result<Fd> open_as_given(const std::string& path, OpenMode mode, const DeniedPlaces& denied);

// What stands at a path from the page, links followed (path_type with LastLink::follow), or the
// refusal when the walk meets a denied place.
Result<EntryType> type_as_given(const std::string& path, const DeniedPlaces& denied);

// The same for an entry below a folder already judged, reached without links: only a link there
// is walked, so an entry costs one query as before. By the entry's path, and by its name in an
// open folder.
Result<EntryType> entry_type_as_given(const std::string& path, const DeniedPlaces& denied);
Result<EntryType> child_type_as_given(int folder, std::string_view name, const DeniedPlaces& denied);

}  // namespace velmora
