// The "Sector filters" page: which sectors the map and the 3D view tint
// (triggers of a chosen type, death, climbable walls, monkey swing,
// portals, box blocked). Several may be on; the window remembers them.
#pragma once

#include <QWidget>
#include <array>

#include "inspector/sector_filters.h"

class QCheckBox;
class QComboBox;

namespace ruvik {

class TForm1;

class SectorFiltersPage : public QWidget {
  Q_OBJECT
 public:
  explicit SectorFiltersPage(TForm1& form);
  SectorFilters Filters() const;
  // Sets the controls without running their handler.
  void SetFilters(const SectorFilters& filters);

  std::array<QCheckBox*, kSectorFilterCount> FilterChecks{};
  QComboBox* FilterTriggerType;

 public slots:
  void FiltersChange();

 private:
  TForm1& form;
};

}  // namespace ruvik
