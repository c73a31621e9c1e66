// Writing a whole file the way a careful editor saves: the new content goes
// to a temporary file beside the target and is renamed over it, so a failed
// save never leaves the target half written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ruvik {

// Writes `length` bytes as the new content of `fileName`. Throws FileError
// (level/zfile.h) with the system's message.
// - A target the user may not write is refused, as a plain write would be.
// - A symbolic link is followed: the file it names is replaced, in its own
//   folder, and the link stays.
// - A replaced file keeps its mode, and its owner and group where the user
//   may keep them. Other hard links to it keep the previous content.
// - When the folder does not let the user create the temporary file but the
//   target may be written, the target is overwritten in place.
void ReplaceFile(const std::string& fileName, const uint8_t* data, size_t length);

// The file a name finally refers to, following symbolic links (a link's
// relative target counts from the link's folder). A name that is no link is
// returned as it is.
std::string FollowLinks(const std::string& fileName);

}  // namespace ruvik
