// The "Triggered by" list of the Items page: every trigger that names the
// selected item, with its type, sector and other commands; a double click
// goes to the trigger's sector.
#pragma once

#include <QWidget>

class QListWidget;
class QListWidgetItem;

namespace ruvik {

class TForm1;
class Session;

class TriggeredByList : public QWidget {
  Q_OBJECT
 public:
  explicit TriggeredByList(TForm1& form);
  // Lists the triggers naming combined item `item` (nothing for -1).
  void ShowItem(const Session& session, int item);

  QListWidget* List;

 public slots:
  void ListDblClick(QListWidgetItem* entry);

 private:
  TForm1& form;
};

}  // namespace ruvik
