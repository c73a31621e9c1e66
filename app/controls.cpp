/*
 * Factory helpers for the window's controls. Each sets the object name through Named and the hint
 * through SetHint. EnableUnless swaps a control's tooltip for a reason while it is disabled.
 */
#include "app/controls.h"

#include <climits>

#include "app/window_logic.h"

namespace ruvik {

void SetHint(QWidget* widget, const QString& hint) {
  widget->setToolTip(ShortHint(hint));
  widget->setStatusTip(LongHint(hint));
}

QListWidget* MakeListBox(const char* name, const QString& hint) {
  auto* list = Named(new QListWidget, name, hint);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setUniformItemSizes(true);  // levels have thousands of items
  return list;
}

QPlainTextEdit* MakeMemo(const char* name, const QString& hint) {
  auto* memo = Named(new QPlainTextEdit, name, hint);
  memo->setReadOnly(true);
  memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  return memo;
}

QPushButton* MakeButton(const char* name, const QString& caption) {
  return Named(new QPushButton(caption), name);
}

QToolButton* MakeSpeedButton(const char* name, const QString& caption, const QString& hint) {
  auto* button = Named(new QToolButton, name, hint);
  button->setText(caption);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return button;
}

QSpinBox* MakeSpinEdit(const char* name) {
  auto* spin = Named(new QSpinBox, name);
  // Starts with the full int range. Callers that need bounds narrow it, as WordEdit and the OCB
  // field do.
  spin->setRange(INT_MIN, INT_MAX);
  return spin;
}

// Joins lines with '\n' and adds no trailing newline. An empty vector clears the memo.
void SetLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
  QString text;
  for (const std::string& line : lines) {
    if (!text.isEmpty()) text += '\n';
    text += QString::fromStdString(line);
  }
  memo->setPlainText(text);
}

void EnableUnless(QWidget* widget, const QString& whyNot) {
  const char* kOwnHint = "ruvikOwnHint";
  // The tooltip is saved once, on the first call. Every later enable restores that saved text,
  // which overwrites any tooltip set in between. Example: hint "Rotate", then disabled with
  // "Select an item", then enabled again shows "Rotate".
  if (!widget->property(kOwnHint).isValid()) widget->setProperty(kOwnHint, widget->toolTip());
  widget->setEnabled(whyNot.isEmpty());
  widget->setToolTip(whyNot.isEmpty() ? widget->property(kOwnHint).toString() : whyNot);
}

}  // namespace ruvik
