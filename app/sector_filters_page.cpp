/*
 * Builds one check box per sector filter, each with a swatch of its tint colour, plus a trigger
 * type box, and turns their state into a SectorFilters value. Any change by the user runs
 * FiltersChange, which passes the whole set to the window's SetSectorFilters. SetFilters loads
 * stored filters into the controls with their signals blocked, so loading them does not write them
 * back or redraw.
 */
#include "app/sector_filters_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

#include "app/controls.h"
#include "app/main_window.h"
#include "inspector/floordata.h"

namespace ruvik {

SectorFiltersPage::SectorFiltersPage(TForm1& f) : form(f) {
  auto* grid = new QGridLayout(this);
  for (int b = 0; b < kSectorFilterCount; ++b) {
    auto* check =
        Named(new QCheckBox(kSectorFilterNames[b]), ("FilterCheck" + std::to_string(b + 1)).c_str(),
              "Tint these sectors on the map and in the 3D view");
    QPixmap swatch(12, 12);
    const uint32_t c = kSectorFilterColours[b];
    // The colour is 0xRRGGBB: for 0x20C040 this gives red 0x20, green 0xC0 and blue 0x40.
    swatch.fill(QColor(int(c >> 16), int((c >> 8) & 0xFF), int(c & 0xFF)));
    check->setIcon(QIcon(swatch));
    FilterChecks[size_t(b)] = check;
    // Two checks go in each row, in grid columns 0 and 2: filter b = 3 lands in row 1, column 2.
    // Column 1 of row 0 is left for the trigger type box.
    grid->addWidget(check, b / 2, (b % 2) * 2);
    connect(check, &QCheckBox::toggled, this, &SectorFiltersPage::FiltersChange);
  }
  FilterTriggerType = Named(new QComboBox, "FilterTriggerType", "Type of the triggers to tint");
  FilterTriggerType->addItem("ANY");
  // Index 0 is "ANY", and trigger type t sits at index t + 1.
  for (int type = 0; type <= 13; ++type) FilterTriggerType->addItem(TriggerTypeName(type));
  grid->addWidget(FilterTriggerType, 0, 1);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(3, 1);
  connect(FilterTriggerType, &QComboBox::currentIndexChanged, this,
          &SectorFiltersPage::FiltersChange);
}

SectorFilters SectorFiltersPage::Filters() const {
  SectorFilters f;
  for (int b = 0; b < kSectorFilterCount; ++b)
    if (FilterChecks[size_t(b)]->isChecked()) f.mask |= 1u << b;
  // "ANY" gives -1. Type 5, at index 6, gives 5.
  f.triggerType = FilterTriggerType->currentIndex() - 1;
  return f;
}

void SectorFiltersPage::SetFilters(const SectorFilters& filters) {
  for (int b = 0; b < kSectorFilterCount; ++b) {
    QSignalBlocker block(FilterChecks[size_t(b)]);
    FilterChecks[size_t(b)]->setChecked(filters.mask & (1u << b));
  }
  QSignalBlocker block(FilterTriggerType);
  // A trigger type outside 0..13 shows as "ANY".
  FilterTriggerType->setCurrentIndex(
      filters.triggerType >= 0 && filters.triggerType <= 13 ? filters.triggerType + 1 : 0);
}

void SectorFiltersPage::FiltersChange() { form.SetSectorFilters(Filters()); }

}  // namespace ruvik
