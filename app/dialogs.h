// The questions and file dialogs the window asks through, so that tests can
// answer them without a modal dialog.
#pragma once

#include <QString>
#include <memory>

class QWidget;

namespace ruvik {

enum class UnsavedAnswer { Save, Discard, Cancel };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Empty when the user cancels.
  virtual QString OpenLevelName(QWidget* parent, const QString& folder) = 0;
  virtual QString SaveLevelName(QWidget* parent, const QString& suggested) = 0;
  virtual QString SaveImageName(QWidget* parent, const QString& suggested) = 0;
  virtual QString SaveGltfName(QWidget* parent, const QString& suggested) = 0;
  virtual UnsavedAnswer AskUnsaved(QWidget* parent, const QString& fileName) = 0;
  // True when the user agrees to write a level that loaded with damage.
  virtual bool AskWriteDamaged(QWidget* parent, const QString& report) = 0;
  virtual void ShowDamageReport(QWidget* parent, const QString& report) = 0;
  virtual void About(QWidget* parent) = 0;
};

// The filter of the open and save dialogs.
extern const char kLevelFilter[];
// The About box texts.
extern const char kAboutTitle[];
extern const char kAboutCredits[];

std::unique_ptr<Dialogs> MakeQtDialogs();

}  // namespace ruvik
