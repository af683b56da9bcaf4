/*
 * Gathers several dialog pages in one window, either as tabs in any order or as wizard steps. The
 * buttons report their ids to onButton, which asks the current page through leavePage before
 * moving forward or finishing, and has the pages store their controls only at the end. Cancel ends
 * the dialog without that step.
 */
#include "platform/framework/PropertySheet.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/framework/Application.h"
#include "platform/framework/QtText.h"

namespace fw {
namespace {

QPushButton* addButton(QDialog* owner, QHBoxLayout* row, int id, const char* caption, std::function<void(int)> press) {
  auto* b = new QPushButton(QString::fromUtf8(caption), owner);
  b->setObjectName(QString::number(id));
  // Otherwise a button in a dialog becomes the default when it gets the focus, and Enter would
  // press it.
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, owner, [press, id] { press(id); });
  row->addWidget(b);
  return b;
}

}  // namespace

// Built as a dialog without a parent, then made a plain widget so that it can sit inside a tab or
// stack.
SheetPage::SheetPage(int templateId) : Dialog(nullptr, templateId) {
  setWindowFlags(Qt::Widget);
  setModal(false);
}

PropertySheet::PropertySheet(QWidget* parent, const zString& caption) : Dialog(parent, 0) {
  setWindowTitle(toQt(caption));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto press = [this](int id) { onButton(id); };
  addButton(this, row, kSheetOk, "OK", press)->setDefault(true);
  addButton(this, row, kSheetCancel, "Cancel", press);
  // As on Windows, Apply stays gray: no page reports a change of its own
  // before the sheet ends, so there is nothing to apply early.
  addButton(this, row, kSheetApply, "Apply", press)->setEnabled(false);
  layout->addLayout(row);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == shown_) return;
    // The tab has already changed when this signal comes, so a refusal has to turn it back,
    // silently. Going from page 0 to 2 and refused, both the tab and shown_ are 0 again.
    if (!pages_[shown_]->leavePage()) {
      QSignalBlocker quiet(tabs_);
      tabs_->setCurrentIndex(shown_);
      return;
    }
    shown_ = index;
    pages_[index]->enterPage();
  });
}

void PropertySheet::addPage(SheetPage* page) {
  // Listed before addTab, because the first tab added sends currentChanged and the handler looks
  // pages up by index.
  pages_.push_back(page);
  tabs_->addTab(page, page->windowTitle());
  page->showControls();
}

int PropertySheet::currentPage() const { return tabs_->currentIndex(); }

bool PropertySheet::selectPage(int index) {
  tabs_->setCurrentIndex(index);
  // The handler has run by now, so a refused change shows as the old index and gives false.
  return tabs_->currentIndex() == index;
}

void PropertySheet::onButton(int id) {
  if (id == kSheetOk) {
    if (!pages_.empty() && !pages_[shown_]->leavePage()) return;
    // Every page is checked before the first one stores, so if the third of three refuses, nothing
    // from the first two is stored.
    for (SheetPage* p : pages_)
      if (!p->checkControls()) return;
    for (SheetPage* p : pages_) p->storeControls();
    endDialog(kSheetOk);
  } else if (id == kSheetCancel) {
    endDialog(kSheetCancel);
  }
}

Wizard::Wizard(QWidget* parent, const zString& caption) : Dialog(parent, 0) {
  setWindowTitle(toQt(caption));
  auto* layout = new QVBoxLayout(this);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto press = [this](int id) { onButton(id); };
  back_ = addButton(this, row, kWizardBack, "< &Back", press);
  next_ = addButton(this, row, kWizardNext, "&Next >", press);
  finish_ = addButton(this, row, kWizardFinish, "&Finish", press);
  addButton(this, row, kSheetCancel, "Cancel", press);
  help_ = addButton(this, row, kSheetHelp, "&Help", press);
  help_->hide();
  layout->addLayout(row);
}

void Wizard::setHelpContext(int contextId) {
  helpContext_ = contextId;
  help_->show();
}

void Wizard::addPage(SheetPage* page) {
  pages_.push_back(page);
  stack_->addWidget(page);
  page->showControls();
  // Updates the buttons: a lone page shows Finish, and a second page turns that into Next. The
  // current page's enterPage runs again with each page added, so it must bear repeated calls.
  showPage(current_);
}

void Wizard::showPage(int index) {
  current_ = index;
  stack_->setCurrentIndex(index);
  bool last = index + 1 == static_cast<int>(pages_.size());
  back_->setEnabled(index > 0);
  next_->setVisible(!last);
  finish_->setVisible(last);
  // Done before enterPage, so that a page can disable Next there and have it last.
  next_->setEnabled(true);
  pages_[index]->enterPage();
}

void Wizard::setNextEnabled(bool enabled) {
  next_->setEnabled(enabled);
  // Both are set, as only one of them is shown, depending on the page.
  finish_->setEnabled(enabled);
}

bool Wizard::isNextEnabled() const { return next_->isVisible() ? next_->isEnabled() : finish_->isEnabled(); }

void Wizard::onButton(int id) {
  switch (id) {
    case kWizardBack:
      // Going back does not ask leavePage, so a half-filled page cannot hold the user.
      if (current_ > 0) showPage(current_ - 1);
      break;
    case kWizardNext:
      if (pages_[current_]->leavePage() && current_ + 1 < static_cast<int>(pages_.size())) showPage(current_ + 1);
      break;
    case kWizardFinish:
      if (!pages_[current_]->leavePage()) return;
      // Pages store together only here; going from step to step stores nothing.
      for (SheetPage* p : pages_) p->storeControls();
      endDialog(kSheetOk);
      break;
    case kSheetCancel:
      endDialog(kSheetCancel);
      break;
    case kSheetHelp:
      if (helpContext_) showHelp(helpContext_);
      break;
  }
}

}  // namespace fw
