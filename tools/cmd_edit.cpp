// edit: a JSON patch applied to a level through the window's edit commands,
// all or nothing, and the result saved to another file.
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "inspector/patch.h"
#include "tools/cli_common.h"

namespace ruvik::cli {
namespace {

// Written as "version" in the --json report.
constexpr int kEditJsonVersion = 1;

// Filled by the edit subcommand's options while the command line is parsed.
struct EditRequest {
  std::string level, patch, out;
  bool force = false, json = false;
};

// Prints the outcome and passes exitCode back unchanged. "ok" is true for both 0 and 4, and "out"
// appears only then. An error goes to standard error in both modes.
int Report(const EditRequest& q, const PatchResult& r, int exitCode) {
  if (q.json) {
    nlohmann::ordered_json j;
    j["version"] = kEditJsonVersion;
    j["ok"] = exitCode == kOk || exitCode == kIncomplete;
    j["edits"] = r.edits;
    if (!r.error.empty()) j["error"] = r.error;
    // A negative entry means no particular patch entry is named.
    if (r.entry >= 0) j["entry"] = r.entry;
    if (j["ok"]) j["out"] = q.out;
    std::cout << j.dump(2) << "\n";
  } else if (exitCode == kOk || exitCode == kIncomplete) {
    // For example, 1 prints "applied 1 edit" and 3 prints "applied 3 edits".
    std::cout << "applied " << r.edits << (r.edits == 1 ? " edit" : " edits") << "; saved " << q.out
              << "\n";
  }
  if (!r.error.empty()) Error(r.error);
  return exitCode;
}

int Edit(const EditRequest& q, const std::string& catalog) {
  // The patch is read before the level opens, so an unreadable patch exits 5 without loading
  // anything.
  std::ifstream in(q.patch, std::ios::binary);
  if (!in) {
    Error("cannot read the patch " + q.patch);
    return kUsage;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  Session s;
  const int opened = OpenSession(s, q.level, catalog);
  if (!Loaded(opened)) return opened;
  // A level loaded with damage is only edited with --force; the kIncomplete result is then kept as
  // the final exit code.
  if (opened == kIncomplete && !q.force) {
    Error("not edited: " + q.level + " is incomplete or damaged; --force edits what was read");
    return kIncomplete;
  }
  PatchResult r = ApplyPatchText(s, text);
  if (!r.ok) {
    r.error = q.patch + ": " + r.error + "; nothing was written";
    // The patch failed, so no save is attempted and the command exits 5.
    return Report(q, r, kUsage);
  }
  try {
    s.Save(q.out);
  } catch (const std::exception& e) {
    // A copy keeps the count of applied edits while the patch error is replaced by the save error.
    PatchResult failed = r;
    failed.error = "cannot save " + q.out + ": " + e.what();
    return Report(q, failed, kCannotWrite);
  }
  // Returns 0, or 4 when a damaged level was edited under --force.
  return Report(q, r, opened);
}

}  // namespace

void AddEditCommand(Commands& c) {
  // Shared so the run lambda keeps the request alive after this function returns; the options
  // write into it during parsing.
  auto q = std::make_shared<EditRequest>();
  // A reference to the global --catalog value, which is read only when the lambda runs after
  // parsing.
  const std::string& catalog = c.catalog();
  auto* edit = c.Add("edit",
                     "Apply a JSON patch (set, set-static, duplicate, duplicate-static, delete, "
                     "room-flags, weather) to a level, all or nothing, and save it to OUT",
                     [q, &catalog] { return Edit(*q, catalog); });
  edit->add_option("LEVEL", q->level, "Level file")->required();
  edit->add_option("--patch", q->patch, "The patch: a JSON array of edits (data/patch.schema.json)")
      ->required();
  edit->add_option("--out", q->out, "File to write (may be LEVEL itself)")->required();
  edit->add_flag("--force", q->force, "Edit and save a level read from an incomplete file too");
  edit->add_flag("--json", q->json, "Print the result as JSON (a versioned document)");
  edit->footer(
      "A patch that cannot be applied whole (malformed JSON, an unknown op or field, a missing "
      "item, static or room, a value out of range or one the game does not hold) changes "
      "nothing, names the entry and why, and exits 5.\n" +
      std::string(kExitCodes));
}

}  // namespace ruvik::cli
