/*
 * Builds a modal dialog from its template and carries values between the program's variables and
 * the controls. The constructor makes one widget per known control and names it after its id,
 * which is how findControl gets it back. The bind calls collect BoundControl objects; run shows
 * their values, then hands over to the scripted responder or to Qt's event loop. Button 1 checks,
 * stores and ends, in that order, so a failed check leaves the variables untouched. Bindings keep
 * plain pointers to the variables, which must therefore live as long as the dialog uses them.
 */
#include "platform/framework/Dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QValidator>

#include <algorithm>

#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/framework/Responder.h"

namespace fw {
namespace {

// Holds typing to a picture: input that the format calls Invalid is refused, and an unfinished
// entry passes as Intermediate so that the user can go on. The format belongs to the edit that
// owns this validator and is not copied.
class PictureValidator : public QValidator {
 public:
  PictureValidator(QObject* parent, const PictureFormat* format) : QValidator(parent), format_(format) {}
  State validate(QString& input, int& pos) const override {
    PictureFormat::Result r = format_->fit(fromQt(input));
    if (r.state == PictureFormat::State::Invalid) return Invalid;
    QString fitted = toQt(r.text);
    if (fitted != input) {
      // Taken before the input is replaced: a cursor at the end follows the new end, so position 3
      // of 3 becomes 4 when fitting adds a character. Elsewhere it stays, cut to the new length.
      int typedAtEnd = pos >= input.size();
      input = fitted;
      pos = typedAtEnd ? int(input.size()) : std::min<int>(pos, int(input.size()));
    }
    return r.state == PictureFormat::State::Acceptable ? Acceptable : Intermediate;
  }

 private:
  const PictureFormat* format_;
};

QString idName(int id) { return QString::number(id); }

// A static text's caption as Windows shows it: "&&" is one ampersand, a
// single "&" only marks a mnemonic and is not shown.
QString staticCaption(const QString& caption) {
  QString shown;
  shown.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // Pairs are taken from the left: "A&&&B" gives "A&B", and a lone "&" at the end disappears.
    if (caption[i] == u'&') {
      if (i + 1 < caption.size() && caption[i + 1] == u'&') {
        shown += u'&';
        ++i;
      }
      continue;
    }
    shown += caption[i];
  }
  return shown;
}

// Ties a checkable button to an int. A value other than 0 shows as checked, but storing writes 1
// or 0, so a 5 comes back as 1.
class CheckBinding : public BoundControl {
 public:
  CheckBinding(QAbstractButton* button, int* value) : button_(button), value_(value) {}
  void showValue() override { button_->setChecked(*value_ != 0); }
  void storeValue() override { *value_ = button_->isChecked() ? 1 : 0; }
  QWidget* widget() override { return button_; }

 private:
  QAbstractButton* button_;
  int* value_;
};

// Ties a set of radio buttons to the position of the checked one. Entries may be null for ids
// without a button; they keep their position. When no button is checked, storing leaves the index
// as it was.
class RadioBinding : public BoundControl {
 public:
  RadioBinding(std::vector<QAbstractButton*> buttons, int* index) : buttons_(std::move(buttons)), index_(index) {}
  void showValue() override {
    for (size_t i = 0; i < buttons_.size(); ++i)
      if (buttons_[i]) buttons_[i]->setChecked(int(i) == *index_);
  }
  void storeValue() override {
    for (size_t i = 0; i < buttons_.size(); ++i)
      if (buttons_[i] && buttons_[i]->isChecked()) *index_ = int(i);
  }
  QWidget* widget() override { return buttons_.empty() ? nullptr : buttons_.front(); }

 private:
  std::vector<QAbstractButton*> buttons_;
  int* index_;
};

}  // namespace

FormattedEdit::FormattedEdit(QWidget* parent, int id) : QLineEdit(parent) { setObjectName(idName(id)); }

FormattedEdit::~FormattedEdit() = default;

void FormattedEdit::setPicture(const zString& picture) {
  format_ = PictureFormat(picture);
  // The validator points at the format_ member, so the picture is assigned in place and must not
  // move. A plain picture takes the validator away and lets the text through unfitted.
  setValidator(format_.isPlain() ? nullptr : new PictureValidator(this, &format_));
}

zString FormattedEdit::entry() const { return fromQt(text()); }

void FormattedEdit::setEntry(const zString& text) {
  if (format_.isPlain()) {
    setText(toQt(text));
    return;
  }
  // The fitted text is shown whatever state fit reports; judging it is left to pictureCheck.
  setText(toQt(format_.fit(text).text));
}

bool FormattedEdit::pictureCheck() const {
  PictureFormat::Result r = format_.fit(entry());
  if (r.state == PictureFormat::State::Invalid) return false;
  // Emptiness is decided before completeness, so an optional field may be left blank although its
  // picture is not filled in.
  if (r.empty) return emptyAllowed_;
  return r.state == PictureFormat::State::Acceptable;
}

void FormattedEdit::showValue() {
  if (value_) setEntry(*value_);
}

void FormattedEdit::storeValue() {
  if (value_) *value_ = entry();
}

Dialog::Dialog(QWidget* parent, int templateId)
    : QDialog(parent), templateId_(templateId), template_(fw::dialogTemplate(templateId)) {
  // The prefix keeps a dialog placed inside another from being found as a control whose id equals
  // its template number.
  setObjectName(QStringLiteral("dialog%1").arg(templateId));
  setModal(true);
  if (!template_) {
    setWindowTitle(idName(templateId));
    return;
  }
  // A template without a caption gets an empty title bar; Qt would put the
  // program's name into an empty title.
  setWindowTitle(template_->caption.empty() ? QStringLiteral(" ") : QString::fromStdString(template_->caption));
  // The font is set before the controls are made, because the combo box heights below are measured
  // in the font they inherit.
  QFont font(QString::fromStdString(template_->fontFace));
  font.setPointSize(template_->fontPoints);
  setFont(font);
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (!template_->hasStyle("nosysmenu")) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  setWindowFlags(flags);
  QRect size = toPixels(0, 0, template_->width, template_->height);
  setFixedSize(size.size());
  // The radio set being filled. A radio with the "group" style opens a new set, and another
  // control with that style closes the current one. A control without it changes nothing, so
  // radio, edit, radio remains one set.
  QButtonGroup* radios = nullptr;
  for (const res::ControlTemplate& c : template_->controls) {
    QWidget* w = createControl(c);
    if (!w) continue;
    QRect place = toPixels(c.x, c.y, c.width, c.height);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      // The template's height is the opened list's: the closed box keeps its
      // natural height, the rest is the list.
      const int closed = combo->sizeHint().height();
      const int row = std::max(1, combo->fontMetrics().height());
      // With 100 pixels in the template, a closed box of 24 and rows of 16, the list shows 76 / 16
      // = 4 rows. At least one row is kept when the template is lower than the closed box.
      combo->setMaxVisibleItems(std::max(1, (place.height() - closed) / row));
      place.setHeight(closed);
    }
    w->setGeometry(place);
    if (c.kind == "radio") {
      if (!radios || c.hasStyle("group")) radios = new QButtonGroup(this);
      auto* button = static_cast<QAbstractButton*>(w);
      button->setAutoExclusive(false);
      radios->addButton(button);
    } else if (c.hasStyle("group")) {
      radios = nullptr;
    }
    // Frames are siblings of the controls they surround, not their parents. Left on top, they
    // would cover controls created earlier and take their mouse clicks.
    if (c.kind == "group" || c.kind == "panel") w->lower();
    if (c.hasStyle("disabled")) w->setEnabled(false);
    if (c.hasStyle("hidden")) w->hide();
  }
}

Dialog::~Dialog() = default;

QRect Dialog::toPixels(int x, int y, int width, int height) const {
  // Base units of an 8-point dialog font: 6 x 13 pixels per 4 x 8 units.
  auto px = [](int du) { return du * 6 / 4; };
  auto py = [](int du) { return du * 13 / 8; };
  // Integer division drops fractions: 7 units across are 10 pixels, 14 down are 22. The shift
  // makes places computed after fitCaption line up with the controls it has moved.
  return QRect(px(x) + captionShift_, py(y), px(width), py(height));
}

int captionWidth(const QString& caption) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  font.setBold(true);  // most window managers draw titles bold
  const QFontMetrics metrics(font);
  const int button = metrics.height() + 8;  // the icon and three buttons are about as wide as the bar is high
  // With a font height of 17 a button counts as 25, so a caption 120 pixels long needs 120 + 100 +
  // 16 = 236.
  return metrics.horizontalAdvance(caption) + 4 * button + 16;
}

void Dialog::fitCaption() {
  if (!isWindow()) return;
  int needed = captionWidth(windowTitle());
  if (const QScreen* screen = this->screen()) needed = std::min(needed, screen->availableGeometry().width());
  // Measured before the width changes, since the shift below depends on it. Once the caption fits,
  // nothing is left to add, so repeated calls do not move the controls again.
  const int extra = needed - width();
  if (extra <= 0) return;
  // A resizable dialog only gets a larger minimum width; its controls are not shifted.
  if (minimumWidth() != maximumWidth()) {
    setMinimumWidth(needed);
    return;
  }
  setFixedWidth(needed);
  if (layout()) return;
  // A dialog 300 wide that needs 340 moves its controls 20 to the right. Child windows are skipped
  // because their positions are not relative to this dialog.
  const int shift = extra / 2;
  captionShift_ += shift;
  for (QObject* child : children())
    if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) w->move(w->x() + shift, w->y());
}

void Dialog::showEvent(QShowEvent* event) {
  fitCaption();
  QDialog::showEvent(event);
}

void Dialog::changeEvent(QEvent* event) {
  // A caption changed while the dialog is hidden needs no work here, as showEvent fits it later.
  if (event->type() == QEvent::WindowTitleChange && isVisible()) fitCaption();
  QDialog::changeEvent(event);
}

QWidget* Dialog::createControl(const res::ControlTemplate& c) {
  QString caption = QString::fromStdString(c.caption);
  QWidget* w = nullptr;
  if (c.kind == "static") {
    auto* label = new QLabel(staticCaption(caption), this);
    label->setWordWrap(true);
    label->setAlignment((c.hasStyle("right") ? Qt::AlignRight : c.hasStyle("center") ? Qt::AlignHCenter : Qt::AlignLeft) |
                        Qt::AlignTop);
    w = label;
  } else if (c.kind == "edit") {
    auto* edit = new FormattedEdit(this, c.id);
    if (c.hasStyle("password")) edit->setEchoMode(QLineEdit::Password);
    if (c.hasStyle("readonly")) edit->setReadOnly(true);
    edit->setText(caption);
    w = edit;
  } else if (c.kind == "button" || c.kind == "defbutton") {
    auto* button = new QPushButton(caption, this);
    // Qt would otherwise let a focused push button take Enter; this way Enter goes to the button
    // marked "defbutton".
    button->setAutoDefault(false);
    button->setDefault(c.kind == "defbutton");
    int id = c.id;
    // The click goes through the virtual onButton, so a derived dialog can handle its own ids. The
    // id is captured by value and does not depend on the template entry.
    connect(button, &QPushButton::clicked, this, [this, id] { onButton(id); });
    w = button;
  } else if (c.kind == "check") {
    w = new QCheckBox(caption, this);
  } else if (c.kind == "radio") {
    w = new QRadioButton(caption, this);
  } else if (c.kind == "group") {
    auto* group = new QGroupBox(caption, this);
    // As the templates were drawn: the frame's top line runs through the
    // middle of the title, so the title takes no more room than one line.
    group->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px; padding: 0 2px; }"));
    w = group;
  } else if (c.kind == "list" || c.kind == "multilist") {
    auto* list = new QListWidget(this);
    list->setSelectionMode(c.kind == "multilist" ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    w = list;
  } else if (c.kind == "combo") {
    auto* combo = new QComboBox(this);
    combo->setEditable(c.hasStyle("editable"));
    w = combo;
  } else if (c.kind == "panel") {
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    w = frame;
  } else if (c.kind == "icon") {
    auto* label = new QLabel(this);
    // The caption of an icon holds the number of its bitmap.
    label->setPixmap(fw::bitmap(caption.toInt()));
    w = label;
  } else if (c.kind == "tabs") {
    w = new QTabWidget(this);
  }
  // A static text with a negative id stays unnamed and cannot be looked up by id.
  if (w && c.id >= 0) w->setObjectName(idName(c.id));
  return w;
}

QWidget* Dialog::control(int id) const { return findControl(const_cast<Dialog*>(this), id); }

FormattedEdit* Dialog::bindText(int id, zString* value, const zString& picture) {
  auto* edit = controlAs<FormattedEdit>(id);
  if (!edit) return nullptr;
  edit->setPicture(picture);
  edit->bind(value);
  // bound_ deletes what it holds, while the edit belongs to its Qt parent. This forwarder is owned
  // in its place, so the edit is not deleted twice.
  struct Forward : BoundControl {
    explicit Forward(FormattedEdit* e) : edit(e) {}
    void showValue() override { edit->showValue(); }
    bool check() override { return edit->check(); }
    void storeValue() override { edit->storeValue(); }
    QWidget* widget() override { return edit; }
    FormattedEdit* edit;
  };
  addBound(std::make_unique<Forward>(edit));
  return edit;
}

// Takes ownership of the new edit and deletes the old control, so pointers to the old one, such as
// bindText's result, must not be used afterwards. The old variable is not carried over: the new
// edit needs its own bind.
void Dialog::replaceEdit(int id, std::unique_ptr<FormattedEdit> edit) {
  QWidget* old = control(id);
  FormattedEdit* fresh = edit.release();
  fresh->setParent(this);
  fresh->setObjectName(idName(id));
  if (old) {
    fresh->setGeometry(old->geometry());
    fresh->setEnabled(old->isEnabled());
    // setParent hides a widget, so visibility is set again. isHidden is asked because isVisible
    // would be false for every control before the dialog is shown.
    fresh->setVisible(!old->isHidden());
    fresh->stackUnder(old);
    // Bindings to the old control go before it is deleted; otherwise showControls would later call
    // into a dead widget.
    for (auto& b : bound_)
      if (b->widget() == old) b.reset();
    std::erase_if(bound_, [](const auto& b) { return !b; });
    delete old;
  }
  struct Forward : BoundControl {
    explicit Forward(FormattedEdit* e) : edit(e) {}
    void showValue() override { edit->showValue(); }
    bool check() override { return edit->check(); }
    void storeValue() override { edit->storeValue(); }
    QWidget* widget() override { return edit; }
    FormattedEdit* edit;
  };
  addBound(std::make_unique<Forward>(fresh));
}

void Dialog::bindCheck(int id, int* value) {
  if (auto* button = controlAs<QAbstractButton>(id)) addBound(std::make_unique<CheckBinding>(button, value));
}

void Dialog::bindRadio(const std::vector<int>& ids, int* index) {
  std::vector<QAbstractButton*> buttons;
  // Missing ids stay in the list as null so that positions match `ids`: for 10, 11, 12 without an
  // 11, button 12 still means 2.
  for (int id : ids) buttons.push_back(controlAs<QAbstractButton>(id));
  addBound(std::make_unique<RadioBinding>(std::move(buttons), index));
}

// The order of the bind calls is the order in which values are shown, checked and stored.
void Dialog::addBound(std::unique_ptr<BoundControl> bound) { bound_.push_back(std::move(bound)); }

void Dialog::addCheck(std::function<bool()> check) { checks_.push_back(std::move(check)); }

void Dialog::showControls() {
  for (auto& b : bound_) b->showValue();
}

bool Dialog::checkControls() {
  for (auto& b : bound_) {
    if (!b->check()) {
      if (QWidget* w = b->widget()) w->setFocus();
      return false;
    }
  }
  // These checks run after the single controls have passed, and the first to fail ends the round.
  // Values are not stored yet, so a check has to read the controls, not the bound variables.
  for (auto& check : checks_)
    if (!check()) return false;
  return true;
}

void Dialog::storeControls() {
  for (auto& b : bound_) b->storeValue();
}

void Dialog::onButton(int id) {
  if (id == 1) {
    if (!checkControls()) return;
    storeControls();
    endDialog(1);
  } else if (id == 2) {
    endDialog(2);
  }
}

void Dialog::endDialog(int result) {
  // Set before done, which hides the dialog and ends exec; run reads result_ as soon as exec
  // returns.
  result_ = result;
  ended_ = true;
  done(result);
}

// Both ways go through onButton, so OK still checks and may keep the dialog open. With neither
// button usable, QDialog::reject is not called and the dialog stays.
void Dialog::reject() {
  if (control(2))
    onButton(2);
  else if (isControlEnabled(this, 1))
    onButton(1);  // a box with only OK: Escape and the close box end it as OK does
}

void Dialog::keyPressEvent(QKeyEvent* event) {
  // An ignored key travels on to the parent widget; QDialog's own handling would close the page
  // alone.
  if (!isWindow()) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

int Dialog::run() {
  ended_ = false;
  // Values are shown before the responder is asked, so it sees the dialog filled in as a user
  // would.
  showControls();
  if (ScriptedResponder* responder = ScriptedResponder::active()) return responder->respond(*this);
  exec();
  return result_;
}

QWidget* findControl(QWidget* dialog, int id) {
  if (!dialog) return nullptr;
  // The search goes down through nested widgets, so controls on a page inside the dialog are found
  // too.
  return dialog->findChild<QWidget*>(idName(id));
}

void setControlText(QWidget* dialog, int id, const zString& text) {
  QWidget* w = findControl(dialog, id);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    // The old text is deleted first so that the picture judges the new text alone.
    edit->setFocus();
    edit->selectAll();
    edit->del();
    edit->insert(toQt(text));  // as typed: the validator sees it
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    int row = combo->findText(toQt(text));
    // A text that is not in the list changes nothing unless the combo box is editable.
    if (row >= 0) combo->setCurrentIndex(row);
    else if (combo->isEditable()) combo->setEditText(toQt(text));
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(toQt(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(toQt(text));
  }
}

zString controlText(QWidget* dialog, int id) {
  QWidget* w = findControl(dialog, id);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return fromQt(edit->text());
  if (auto* combo = qobject_cast<QComboBox*>(w)) return fromQt(combo->currentText());
  if (auto* label = qobject_cast<QLabel*>(w)) return fromQt(label->text());
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return fromQt(button->text());
  if (auto* group = qobject_cast<QGroupBox*>(w)) return fromQt(group->title());
  // A list answers its current row, which need not be a selected one.
  if (auto* list = qobject_cast<QListWidget*>(w)) return list->currentItem() ? fromQt(list->currentItem()->text()) : zString();
  return {};
}

void setChecked(QWidget* dialog, int id, bool on) {
  if (auto* button = qobject_cast<QAbstractButton*>(findControl(dialog, id))) {
    // Clicking sends the clicked signal as a user's click does, and a disabled button ignores it.
    // A checked radio button in a set cannot be cleared this way.
    if (button->isChecked() != on) button->click();
  }
}

bool isChecked(QWidget* dialog, int id) {
  auto* button = qobject_cast<QAbstractButton*>(findControl(dialog, id));
  return button && button->isChecked();
}

bool isControlEnabled(QWidget* dialog, int id) {
  QWidget* w = findControl(dialog, id);
  return w && w->isEnabled();
}

void pressButton(QWidget* dialog, int id) {
  if (auto* button = qobject_cast<QAbstractButton*>(findControl(dialog, id)))
    if (button->isEnabled()) button->click();
}

void selectRows(QWidget* dialog, int id, const std::vector<int>& rows) {
  QWidget* w = findControl(dialog, id);
  if (auto* list = qobject_cast<QListWidget*>(w)) {
    list->clearSelection();
    for (int row : rows)
      if (QListWidgetItem* item = list->item(row)) item->setSelected(true);
    // NoUpdate moves the current row, which controlText reads, without disturbing the selection
    // just made.
    if (!rows.empty()) list->setCurrentRow(rows.front(), QItemSelectionModel::NoUpdate);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (!rows.empty()) combo->setCurrentIndex(rows.front());
  }
}

}  // namespace fw
