#include "windows/view/dbView.h"

#include <filesystem>

#include <QFocusEvent>
#include <QMdiSubWindow>
#include <QMenuBar>

#include "database/dbData.h"
#include "windows/view/ExpiryWarning.h"
#include "windows/print/BadgePagePane.h"
#include "foundation/ResourceString.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

namespace {
constexpr int32_t kNoZoom = 1000;
}  // namespace

struct dbView::JobState {
  dbView* view = nullptr;
  int holds = 0;
  // The pane of a view that went while a job still held it.
  std::unique_ptr<BadgePagePane> orphan;
};

dbView::PrintJobHold::PrintJobHold(std::shared_ptr<JobState> state) : state_(std::move(state)) { ++state_->holds; }

dbView::PrintJobHold::~PrintJobHold() {
  if (--state_->holds > 0) return;
  state_->orphan.reset();
  if (dbView* view = state_->view) view->host_.updateCommandStates(nullptr);
}

dbView::dbView(dbViewHost& host, dbData& database)
    : fw::MdiChild(&host.frame(), std::filesystem::path(database.descriptor().ownFile()).stem().string()),
      host_(host),
      database_(database),
      name_(std::filesystem::path(database.descriptor().ownFile()).stem().string()),
      doubleSided_(database.descriptor().options().doubleSided != 0),
      job_(std::make_shared<JobState>()) {
  job_->view = this;
  // A caption, a system menu and a minimize box; the size follows the badge.
  subWindow()->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint);
  subWindow()->setWindowIcon(fw::icon(5000));
  setFocusPolicy(Qt::StrongFocus);
  useOwnMenu(kMenuId);
  host_.adoptView(*this);
  host_.changeBadgeWindows(1);
  host_.updateCommandStates(ownMenu());
  showReverseSideState();
  layoutPages();
}

dbView::~dbView() {
  job_->view = nullptr;
  if (job_->holds > 0 && pane_) {
    pane_->hide();
    pane_->setParent(nullptr);
    job_->orphan = std::move(pane_);
  }
  pane_.reset();
  host_.forgetView(*this);
  database_.table().closeTable();
  host_.clearRecordField();
  host_.changeBadgeWindows(-1);
  host_.updateCommandStates(nullptr);
  host_.logCloseDatabase();
  host_.clearPosition();
  host_.clearStatusText();
  host_.afterViewClosed();
}

bool dbView::notReady() {
  if (!host_.barsBuilt() || printJobRunning()) return true;
  // The frame forgets the view only when it goes: an Exit that another
  // window stops keeps the view, and the frame's end still deletes it.
  database_.closeDesignWindows();
  return false;
}

void dbView::closePages() {
  if (!printJobRunning()) pane_.reset();
}

void dbView::layoutPages() {
  // The pane a print job works with stays; it is only drawn anew.
  if (!pane_ || !printJobRunning()) {
    pane_.reset();
    pane_ = std::make_unique<BadgePagePane>(this, database_.descriptor(), database_.table(), database_.merge(), kNoZoom);
    pane_->setShowStatus([this] { host_.showRecordCounter(); });
  }
  fitToPane();
  host_.updateCommandStates(nullptr);
  setCaption();
}

void dbView::fitToPane() {
  const QSize paneSize = pane_->windowSize();
  pane_->setGeometry(0, 0, paneSize.width(), paneSize.height());
  QMdiSubWindow* sub = subWindow();
  if (!sub->isMinimized()) {
    const QSize frameExtra = sub->size() - size();
    const QSize wanted = paneSize + (frameExtra.isValid() ? frameExtra : QSize());
    // The place stays, kept inside the client area.
    sub->move(std::max(0, sub->x()), std::max(0, sub->y()));
    sub->resize(wanted);
  }
  pane_->setReverseSide(reverseSide_ ? 1 : 0);
}

void dbView::refresh() {
  host_.showRecordCounter();
  // Moving to another record of the same design leaves the layout as it
  // is: the pane is kept and loads the new record.
  if (pane_ && pane_->zoom() == kNoZoom && pane_->laidOutForCurrentDesign()) {
    fitToPane();
    setCaption();
  } else {
    layoutPages();
  }
  pane_->reloadBadge();
  pane_->show();  // a new pane
  showSize();
  warnExpiredDates(database_.descriptor(), database_.table().record());
}

void dbView::showSize() {
  if (!pane_) return;
  const StreamSize size = pane_->designSize();
  host_.showSize(size.width, size.height);
  host_.showRecordCounter();
}

void dbView::setCaption() {
  zString caption = name_;
  if (doubleSided_) {
    ResourceStringCache::Scope scope;
    caption += ResourceStringCache::text(reverseSide_ ? ids::str::kBackSuffix : ids::str::kFrontSuffix);
  }
  fw::MdiChild::setCaption(caption);
}

void dbView::setDoubleSided(bool on) {
  doubleSided_ = on;
  database_.descriptor().setCurrentDoubleSided(on ? 1 : 0);
  if (!on) reverseSide_ = false;
  showReverseSideState();
}

void dbView::toggleReverseSide() {
  reverseSide_ = !reverseSide_;
  showReverseSideState();
}

void dbView::showReverseSideState() { host_.setReverseSideState(reverseSide_, doubleSided_); }

int dbView::print() {
  if (!printRun || !pane_ || printJobRunning()) return 0;
  return printRun(*this);
}

std::shared_ptr<dbView::PrintJobHold> dbView::holdForPrintJob() {
  auto hold = std::make_shared<PrintJobHold>(job_);
  host_.updateCommandStates(nullptr);
  return hold;
}

bool dbView::printJobRunning() const { return job_->holds > 0; }

void dbView::focusInEvent(QFocusEvent* event) {
  fw::MdiChild::focusInEvent(event);
  if (!pane_) return;
  showSize();
  pane_->showRecordStatus();
  showReverseSideState();
}
