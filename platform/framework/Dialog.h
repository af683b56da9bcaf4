// Dialogs built from dialog templates. Each control is a Qt widget whose
// object name is its id; controls are bound to the program's variables,
// shown when the dialog runs and stored when it ends with OK (id 1).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDialog>
#include <QLineEdit>

#include "platform/framework/PictureFormat.h"
#include "resources/ResourceFormat.h"
#include "platform/framework/zString.h"

namespace fw {

class Dialog;

// A control bound to a variable of the program.
class BoundControl {
 public:
  virtual ~BoundControl() = default;
  virtual void showValue() {}
  // False keeps the dialog open (the control gets the focus).
  virtual bool check() { return true; }
  virtual void storeValue() {}
  virtual QWidget* widget() = 0;
};

// The formatted edit: a line edit with a picture mask, bound to a text.
class FormattedEdit : public QLineEdit, public BoundControl {
 public:
  FormattedEdit(QWidget* parent, int id);
  ~FormattedEdit() override;
  void setPicture(const zString& picture);
  const PictureFormat& picture() const { return format_; }
  void bind(zString* value) { value_ = value; }
  void setEmptyAllowed(bool allowed) { emptyAllowed_ = allowed; }

  zString entry() const;       // the text as shown, Windows-1252
  void setEntry(const zString& text);
  // The picture check: complete, or empty when that is allowed.
  bool pictureCheck() const;

  void showValue() override;
  bool check() override { return pictureCheck(); }
  void storeValue() override;
  QWidget* widget() override { return this; }

 private:
  PictureFormat format_;
  zString* value_ = nullptr;
  bool emptyAllowed_ = true;
};

class Dialog : public QDialog {
 public:
  // Builds the dialog of template `templateId`; a missing template gives an
  // empty dialog with the id as its caption.
  Dialog(QWidget* parent, int templateId);
  ~Dialog() override;

  int templateId() const { return templateId_; }
  const res::DialogTemplate* dialogTemplate() const { return template_; }
  QWidget* control(int id) const;
  template <class T>
  T* controlAs(int id) const { return dynamic_cast<T*>(control(id)); }

  // Bindings (shown by run, stored on OK in control order).
  FormattedEdit* bindText(int id, zString* value, const zString& picture = {});
  void bindCheck(int id, int* value);
  // Radio buttons `ids`; `index` is the position of the checked one.
  void bindRadio(const std::vector<int>& ids, int* index);
  // Puts `edit` in place of control `id` (same place, size and id).
  void replaceEdit(int id, std::unique_ptr<FormattedEdit> edit);
  void addBound(std::unique_ptr<BoundControl> bound);
  void addCheck(std::function<bool()> check);

  // Runs the dialog modally (in tests the scripted responder answers it)
  // and answers the id of the button that ended it.
  int run();
  void endDialog(int result);
  int result() const { return result_; }
  bool hasEnded() const { return ended_; }

  // A button was pressed. The default: 1 checks and stores, then ends; 2
  // ends; other ids do nothing.
  virtual void onButton(int id);
  virtual bool checkControls();
  virtual void storeControls();
  virtual void showControls();

  // What the responder reports of this dialog (message boxes fill it).
  struct Asked {
    zString header, message;
    int style = -1;
    int helpId = 0;
  };
  void setAsked(const Asked& asked) { asked_ = asked; }
  const Asked& asked() const { return asked_; }

  // Dialog units -> pixels of this dialog.
  QRect toPixels(int x, int y, int width, int height) const;

  // Widens the window so that its title bar shows the whole caption; a
  // dialog of fixed size keeps its controls in the middle. Showing the
  // dialog and changing its caption do this.
  void fitCaption();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Escape and the close box: Cancel (2) when the dialog has it, else OK
  // (1) when that is enabled; otherwise the dialog stays.
  void reject() override;
  // A dialog placed inside another (a page of a sheet) leaves Enter and
  // Escape to the dialog around it.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* createControl(const res::ControlTemplate& c);

  int templateId_;
  const res::DialogTemplate* template_;
  std::vector<std::unique_ptr<BoundControl>> bound_;
  std::vector<std::function<bool()>> checks_;
  int result_ = 0;
  bool ended_ = false;
  Asked asked_;
  int captionShift_ = 0;  // pixels the controls moved right for the caption
};

// The width a window needs for its title bar to show `caption` whole: the
// title in the title-bar font and room for the window's icon and buttons.
int captionWidth(const QString& caption);

// Driving a dialog by control id, as a user would (tests use these).
QWidget* findControl(QWidget* dialog, int id);
void setControlText(QWidget* dialog, int id, const zString& text);
zString controlText(QWidget* dialog, int id);
void setChecked(QWidget* dialog, int id, bool on);
bool isChecked(QWidget* dialog, int id);
bool isControlEnabled(QWidget* dialog, int id);
// Clicks the button (nothing happens when it is disabled).
void pressButton(QWidget* dialog, int id);
// Selects exactly the given rows of a list or combo box.
void selectRows(QWidget* dialog, int id, const std::vector<int>& rows);

}  // namespace fw
