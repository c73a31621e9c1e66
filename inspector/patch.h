// Scripted edits: a patch is a JSON array of edit objects, each with an "op"
// and the fields it changes, applied in order through the same edit
// commands as the window. A patch applies whole or not at all. The format is
// described by data/patch.schema.json.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "inspector/session.h"

namespace ruvik {

struct PatchResult {
  bool ok = false;
  int entry = -1;     // 0-based entry at fault (-1: the patch as a whole)
  std::string error;  // "entry 3 (set): item 99 does not exist (the level has 40 items)"
  int edits = 0;      // edits that changed the level (0 when refused)
};

// Applies `patch` to the open session. On the first entry that names a
// missing target, holds an unknown field, a value of the wrong type or out
// of range, or that the game refuses, every edit the patch made so far is
// undone and the result says which entry failed and why. Entries see the
// level as the entries before them left it (after a "delete", the later
// items have moved down by one).
PatchResult ApplyPatch(Session& session, const nlohmann::json& patch);

// Parses `text` and applies it; malformed JSON is refused like a bad entry.
PatchResult ApplyPatchText(Session& session, const std::string& text);

}  // namespace ruvik
