// render: a room drawn offscreen into a PNG picture.
#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "level/messages.h"
#include "scene/helper_images.h"
#include "scene/offscreen.h"
#include "tools/cli_common.h"

namespace ruvik::cli {
namespace {

// Renders a level offscreen to PNG: one room to --out, every room into --all-rooms DIR as
// room_NNN.png, or the whole level from a flying camera or an overview. AddRenderCommand fills
// RenderRequest. Render checks the size and argument combinations before opening the Session, then
// starts a QGuiApplication on Qt's offscreen platform, creates the OffscreenScene and opens the
// level in it before drawing. While drawing, SetMessageHandler sends messages to stderr, and the
// former handler is restored before the summary. A picture that cannot be written gives
// kCannotWrite; otherwise the open status is returned.
struct RenderRequest {
  std::string level, out, allRooms, size = "800x600", camera;
  // room -1 means none was given. flipGroup keeps kAllFlipGroups unless --flip-group picks one
  // group.
  int room = -1, selectItem = -1, flipGroup = kAllFlipGroups;
  bool wholeLevel = false, flipped = false;
  ViewOptions options;
};

// "X,Y,Z,YAW,PITCH": level units and degrees.
bool ParseCamera(const std::string& text, FlightCamera& c) {
  // The trailing %c catches extra text: "1,2,3,4,5" matches five fields, while "1,2,3,4,5x"
  // matches six and is refused. isfinite also rejects nan and inf, which %lf accepts.
  char tail = 0;
  return std::sscanf(text.c_str(), "%lf,%lf,%lf,%lf,%lf%c", &c.x, &c.y, &c.z, &c.yaw, &c.pitch,
                     &tail) == 5 &&
         std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && std::isfinite(c.yaw) &&
         std::isfinite(c.pitch);
}

// Draws one room as the window shows it after "Center Camera" into a PNG, or
// every room into a folder with --all-rooms.
int Render(const RenderRequest& q, const std::string& catalog, char* program) {
  int width = 0, height = 0;
  char tail = 0;
  // The same trailing-character test applies here: "800x600" gives 2 and passes, while "800x600px"
  // gives 3 and is refused. Each side must be 1 to 8192.
  if (std::sscanf(q.size.c_str(), "%dx%d%c", &width, &height, &tail) != 2 || width < 1 ||
      height < 1 || width > 8192 || height > 8192) {
    std::cerr << "ruvikinspect-cli: render: --size takes WIDTHxHEIGHT, 1 to 8192 each\n";
    return kUsage;
  }
  FlightCamera camera;
  // A camera is only accepted for a whole-level render, and must also parse.
  if (!q.camera.empty() && (!q.wholeLevel || !ParseCamera(q.camera, camera))) {
    std::cerr << "ruvikinspect-cli: render: --camera takes X,Y,Z,YAW,PITCH (level units, degrees)"
                 " with --whole-level\n";
    return kUsage;
  }
  // Both flags only change the whole-level view. A flip group other than kAllFlipGroups also turns
  // flipping on further down.
  if ((q.flipped || q.flipGroup != kAllFlipGroups) && !q.wholeLevel) {
    std::cerr << "ruvikinspect-cli: render: --flipped and --flip-group go with --whole-level\n";
    return kUsage;
  }
  if (q.wholeLevel && (q.out.empty() || !q.allRooms.empty() || q.room >= 0)) {
    std::cerr << "ruvikinspect-cli: render: --whole-level needs --out FILE.png (no --room, "
                 "--all-rooms)\n";
    return kUsage;
  }
  // A room render takes exactly one target: giving both --out and --all-rooms, or neither, is
  // refused.
  if (!q.wholeLevel && q.allRooms.empty() == q.out.empty()) {
    std::cerr << "ruvikinspect-cli: render needs --out FILE.png (with --room) or --all-rooms DIR\n";
    return kUsage;
  }
  Session s;
  const int opened = OpenSession(s, q.level, catalog);
  if (!Loaded(opened)) return opened;
  // The room number matters only for --out. With --all-rooms it is ignored, and the default -1
  // fails here, so --out needs --room.
  if (!q.wholeLevel && q.allRooms.empty() && (q.room < 0 || q.room >= s.level.numRooms)) {
    std::cerr << "ruvikinspect-cli: render: no room " << q.room << " (the level has "
              << s.level.numRooms << " rooms)\n";
    return kUsage;
  }
  if (q.selectItem >= 0 && s.SelectItem(q.selectItem) < 0 && s.selectedItem != q.selectItem) {
    std::cerr << "ruvikinspect-cli: render: no item " << q.selectItem << "\n";
    return kUsage;
  }
  // No window is shown: Qt's offscreen platform starts with or without a
  // display (a display it cannot reach would abort the window system's own);
  // the context comes from EGL without a display, else from the display.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  // Qt requires argc and argv to stay valid for the application's whole life. Both are locals that
  // outlive app.
  char* argv[] = {program, nullptr};
  QGuiApplication app(argc, argv);
  OffscreenScene scene;
  std::string error;
  if (!scene.Create(width, height, error)) {
    std::cerr << "ruvikinspect-cli: render: " << error << "\n";
    return kNoOpenGL;
  }
  const MessageHandler old = SetMessageHandler(
      [](const std::string& text) { std::cerr << "ruvikinspect-cli: " << text << "\n"; });
  scene.OpenLevel(s, ProgramFolder());
  if (q.wholeLevel) {
    RangeOptions range;
    range.range = ViewRange::WholeLevel;
    range.flipped = q.flipped || q.flipGroup != kAllFlipGroups;
    range.flipGroup = q.flipGroup;
    // Clears the room selection before a whole-level render.
    s.SelectRoom(-1);
    const QImage picture =
        scene.RenderLevel(s, q.options, range, q.camera.empty() ? nullptr : &camera);
    // Counts are read right after drawing, from the scene's state for this render.
    const SceneCounts& c = scene.State().counts;
    SetMessageHandler(old);
    if (picture.isNull() || !picture.save(QString::fromStdString(q.out), "PNG")) {
      std::cerr << "ruvikinspect-cli: render: cannot write " << q.out << "\n";
      return kCannotWrite;
    }
    std::cout << "rendered the whole level" << (range.flipped ? " (flipped)" : "") << ": "
              << c.rooms << " rooms, " << c.rectangles + c.triangles << " faces (" << c.rectangles
              << " rectangles, " << c.triangles << " triangles), " << c.statics << " statics, "
              << c.moveables + c.sprites << " items (" << c.sprites << " as sprites), " << c.missing
              << " missing objects, " << c.skippedFaces << " faces skipped\n";
    return opened;
  }
  std::vector<int> rooms;
  if (q.allRooms.empty()) {
    rooms.push_back(q.room);
  } else {
    std::error_code ec;
    std::filesystem::create_directories(q.allRooms, ec);
    for (int r = 0; r < s.level.numRooms; ++r) rooms.push_back(r);
  }
  SceneCounts total;
  int written = 0, failed = 0;
  // Nothing is drawn as selected unless --select-item asks.
  const int item = q.selectItem >= 0 ? s.selectedItem : -1;
  for (int r : rooms) {
    s.SelectRoom(r);
    s.selectedItem = item;
    s.selectedStatic = -1;
    const QImage picture = scene.RenderRoom(s, q.options);
    // Counts add up over all rooms, for the single summary line printed after the loop.
    AddDrawnCounts(total, scene.State().counts);
    char name[32];
    std::snprintf(name, sizeof name, "room_%03d.png", r);
    const std::string file =
        q.allRooms.empty() ? q.out : (std::filesystem::path(q.allRooms) / name).string();
    if (picture.isNull() || !picture.save(QString::fromStdString(file), "PNG")) {
      std::cerr << "ruvikinspect-cli: render: cannot write " << file << "\n";
      ++failed;
    } else {
      ++written;
    }
  }
  SetMessageHandler(old);
  std::cout << "rendered " << written << " of " << rooms.size() << " rooms: " << total.rectangles
            << " rectangles, " << total.triangles << " triangles, " << total.statics << " statics, "
            << total.moveables + total.sprites << " items (" << total.sprites << " as sprites), "
            << total.missing << " missing objects, " << total.skippedFaces << " faces skipped, "
            << total.untexturedFaces << " faces without texture (drawn grey)\n";
  // One room that fails to write makes the whole run kCannotWrite, even though the other pictures
  // stay written.
  return failed ? kCannotWrite : opened;
}

}  // namespace

void AddRenderCommand(Commands& c) {
  auto rq = std::make_shared<RenderRequest>();
  const std::string& catalog = c.catalog();
  char* program = c.program();
  auto* render =
      c.Add("render", "Draw a room as the 3D view shows it (camera centred) into a PNG picture",
            [rq, &catalog, program] { return Render(*rq, catalog, program); });
  render->add_option("LEVEL", rq->level, "Level file")->required();
  render->add_option("--room", rq->room, "Room number");
  render->add_option("--out", rq->out, "PNG file to write");
  render->add_option("--all-rooms", rq->allRooms, "Write room_NNN.png of every room into DIR");
  render->add_option("--size", rq->size, "Picture size WIDTHxHEIGHT (default 800x600)");
  render->add_flag("--wireframe-room", rq->options.wireframeRoom, "Room in wireframe");
  render->add_flag("--wireframe-objects", rq->options.wireframeObjects, "Items in wireframe");
  render->add_flag("--textured-room", rq->options.texturedRoom, "Room faces with the helper image");
  render->add_flag("--hide-items", rq->options.hideItems, "No items");
  render->add_flag("--hide-statics", rq->options.hideStaticMesh, "No static meshes");
  // The leading "!" makes this a negating flag: --no-lighting sets lighting to false.
  render->add_flag("!--no-lighting", rq->options.lighting,
                   "Full bright, without the level's vertex lighting");
  render->add_option("--select-item", rq->selectItem, "Combined item index drawn as selected");
  render->add_flag("--whole-level", rq->wholeLevel,
                   "Every room at once (from --camera, or an overview from above at 45 degrees)");
  render->add_option("--camera", rq->camera,
                     "X,Y,Z,YAW,PITCH of a flying camera (level units, degrees; yaw 0 looks "
                     "along +Z, pitch up is positive)");
  render->add_flag("--flipped", rq->flipped, "Alternate rooms instead of their originals");
  render->add_option("--flip-group", rq->flipGroup,
                     "Flip only this alternate group (fourth and fifth games)");
}

}  // namespace ruvik::cli
