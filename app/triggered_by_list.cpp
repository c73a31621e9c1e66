/*
 * Lists every trigger that names one item, each entry carrying the sector of its trigger. ShowItem
 * builds an entry per reference from ItemReferences, taking its text from TriggeredByText and its
 * room, column and row from DescribeTrigger, kept in three user-data roles. ListDblClick reads
 * those roles back and asks the form to go to that sector.
 */
#include "app/triggered_by_list.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/controls.h"
#include "app/main_window.h"
#include "inspector/relations.h"

namespace ruvik {

namespace {
// Three consecutive user roles on each list entry hold the trigger's room, column and row.
constexpr int kRoomRole = Qt::UserRole, kColumnRole = Qt::UserRole + 1, kRowRole = Qt::UserRole + 2;
}

TriggeredByList::TriggeredByList(TForm1& f) : form(f) {
  List = MakeListBox("TriggeredByList", "double click to go to the trigger's sector");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Named(new QLabel("Triggered by"), "TriggeredByLabel"));
  layout->addWidget(List, 1);
  connect(List, &QListWidget::itemDoubleClicked, this, &TriggeredByList::ListDblClick);
}

void TriggeredByList::ShowItem(const Session& s, int item) {
  List->clear();
  // Cleared first, so a closed level or item -1 leaves the list empty.
  if (!s.IsOpen() || item < 0) return;
  const auto refs = ItemReferences(s.relations, item);
  for (const ItemTriggerRef& ref : refs) {
    // DescribeTrigger is used here only for the trigger's location; the shown text comes from
    // TriggeredByText.
    const TriggerLine line =
        DescribeTrigger(s.level, s.catalog, s.floorData, s.relations, ref.trigger);
    auto* entry = new QListWidgetItem(
        QString::fromStdString(TriggeredByText(s.level, s.catalog, s.floorData, s.relations, ref)));
    entry->setData(kRoomRole, line.room);
    entry->setData(kColumnRole, line.column);
    entry->setData(kRowRole, line.row);
    List->addItem(entry);
  }
  if (refs.empty()) {
    // The placeholder gets room -1 so that ListDblClick ignores it.
    auto* none = new QListWidgetItem("(no trigger names this item)");
    none->setData(kRoomRole, -1);
    List->addItem(none);
  }
}

void TriggeredByList::ListDblClick(QListWidgetItem* entry) {
  if (!entry) return;
  const int room = entry->data(kRoomRole).toInt();
  if (room < 0) return;  // a trigger no sector uses
  form.GoToSector(room, entry->data(kColumnRole).toInt(), entry->data(kRowRole).toInt());
}

}  // namespace ruvik
