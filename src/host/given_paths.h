#pragma once
// Paths the commands take from the page: walked as the system takes them (a relative one from
// the working folder, links followed) but name by name, never into a denied place (the web
// view's profile), and then opened from what the walk reached, so what is judged is what is
// used. Every command that takes a path from the page goes through here.
#include <string>
#include <string_view>

#include "host/result.h"
#include "platform/files.h"
#include "platform/held_folder.h"
#include "platform/path_walk.h"

namespace velmora {

// The failure of a path from the page that leads into a denied place, in each command's own
// form: after "read <path>: " or "write <path>: ", after a cover source's "<path>: ", alone
// where the command's other failures are bare. Such a path is walked no further than that
// place's door: see DeniedPlaces. Below a folder from the page, a denied place is simply not
// there (see HeldFolder), and nothing answers this.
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

// The folder a path from the page names, held with its real path, for everything below it
// (see HeldFolder): the refusal when the path leads into a denied place, else the system's error
// (ENOTDIR when it is no folder).
Result<HeldFolder> hold_given_folder(const std::string& path, OpenMode mode, const DeniedPlaces& denied);

}  // namespace velmora
