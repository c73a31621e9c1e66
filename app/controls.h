// Helpers that make the window's controls with their form names and hints.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace ruvik {

// Tool tip from the hint's short part, status tip (shown in the status bar)
// from its long part.
void SetHint(QWidget* widget, const QString& hint);

template <typename W>
W* Named(W* widget, const char* name, const QString& hint = {}) {
  widget->setObjectName(name);
  if (!hint.isEmpty()) SetHint(widget, hint);
  return widget;
}

QListWidget* MakeListBox(const char* name, const QString& hint = {});
// A read-only memo whose text can be selected and copied.
QPlainTextEdit* MakeMemo(const char* name, const QString& hint = {});
QPushButton* MakeButton(const char* name, const QString& caption);
QToolButton* MakeSpeedButton(const char* name, const QString& caption, const QString& hint = {});
// A spin edit without bounds.
QSpinBox* MakeSpinEdit(const char* name);

void SetLines(QPlainTextEdit* memo, const std::vector<std::string>& lines);

// Enables the control when `whyNot` is empty; otherwise disables it and makes
// `whyNot` its tooltip (the control's own hint comes back once enabled).
void EnableUnless(QWidget* widget, const QString& whyNot);

}  // namespace ruvik
