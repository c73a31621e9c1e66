/*
 * Shows the commands that lead somewhere as a clickable list and moves the form to each command's
 * target when its row is clicked. Show keeps the links and adds one item per link in the same
 * order, so a row number indexes `links` directly. Follow chooses the form's navigation call by
 * the link's target kind.
 */
#include "app/command_links.h"

#include "app/controls.h"
#include "app/main_window.h"

namespace ruvik {

CommandLinks::CommandLinks(TForm1& f) : form(f) {
  setObjectName("CommandLinks");
  SetHint(this, "Click a command to go to what it names");
  // row(item) works as an index into `links` because Show adds one item per link in order.
  connect(this, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { Follow(row(item)); });
}

void CommandLinks::Show(std::vector<CommandLink> all) {
  links = std::move(all);
  clear();
  for (const CommandLink& link : links) {
    auto* item = new QListWidgetItem(QString::fromStdString(link.text));
    QFont font = item->font();
    font.setUnderline(link.exists);
    item->setFont(font);
    // Only links whose target exists are drawn underlined and blue. The others are plain text, and
    // Follow ignores them.
    if (link.exists) item->setForeground(QColor(0, 0, 200));
    addItem(item);
  }
}

void CommandLinks::Follow(int row) {
  // Rejects rows outside the list and links whose target does not exist.
  if (row < 0 || size_t(row) >= links.size() || !links[size_t(row)].exists) return;
  const CommandLink& link = links[size_t(row)];
  switch (link.kind) {
    case TargetKind::kItem:
      form.GoToItem(link.target);
      break;
    case TargetKind::kCamera:
    // Sinks open the camera list like ordinary cameras, without the flyby search.
    case TargetKind::kSink:
      form.GoToCamera(link.target, false);
      break;
    case TargetKind::kFlyby:
      form.GoToCamera(link.target, true);
      break;
    case TargetKind::kFlipmap:
      // A flipmap link selects only the first of its rooms.
      if (!link.rooms.empty()) form.SelectRoom(link.rooms.front());
      break;
    default:
      break;
  }
}

}  // namespace ruvik
