// The links under the Floor Data page's trigger details: each command of
// the sector's triggers that leads somewhere (an item, a camera or sink, a
// flyby sequence, the rooms of a flipmap); a click goes there.
#pragma once

#include <QListWidget>
#include <vector>

#include "inspector/relations.h"

namespace ruvik {

class TForm1;

class CommandLinks : public QListWidget {
  Q_OBJECT
 public:
  explicit CommandLinks(TForm1& form);
  void Show(std::vector<CommandLink> links);
  const std::vector<CommandLink>& Links() const { return links; }

 public slots:
  // Goes where link `row` leads.
  void Follow(int row);

 private:
  TForm1& form;
  std::vector<CommandLink> links;
};

}  // namespace ruvik
