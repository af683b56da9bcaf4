/*
 * Builds the main window in a fixed order, routes its commands and keeps menus, tool bar, caption
 * and status fields in step with the program's state. The constructor sets up users, menus, bars
 * and settings, shows the frame and starts a timer; that timer or the first menu use runs
 * finishStartup(), which opens a database named on the command line. A command passes through
 * onCommand(), which checks it against the current terms, runs the operation installed for it and
 * refreshes the states. Much of the work is supplied from outside as operations and callbacks,
 * which do nothing until they are set. The destructor takes the parts down in an order that their
 * use of one another requires.
 */
#include "app/MainFrame.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

#include "app/ActivityLog.h"
#include "app/CommandLine.h"
#include "app/LockFile.h"
#include "app/MainToolBar.h"
#include "app/ProgramSetup.h"
#include "app/Settings.h"
#include "app/TwainSource.h"
#include "app/UserInfo.h"
#include "app/UserDialogs.h"
#include "app/UserList.h"
#include "app/Version.h"
#include "database/dbData.h"
#include "foundation/Measure.h"
#include "foundation/MessageDialog.h"
#include "platform/mci/VideoBoard.h"
#include "foundation/ResourceString.h"
#include "foundation/TextFill.h"
#include "platform/framework/Application.h"
#include "platform/framework/Menu.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/framework/StatusBar.h"
#include "platform/framework/Timer.h"
#include "platform/help/HelpLink.h"
#include "platform/twain/Twain.h"
#include "platform/win/FileSystem.h"
#include "platform/win/Regional.h"
#include "platform/win/SingleInstance.h"
#include "resources/Ids.h"

namespace {

// The start-up ends after one second when there is no banner picture to look at, and after ten
// seconds when there is.
constexpr int kStartupTimerMs = 1000;
constexpr int kBannerTimerMs = 10000;

bool isFrameCommand(int command) {
  const std::vector<int>& ids = MainFrame::commandIds();
  return std::find(ids.begin(), ids.end(), command) != ids.end();
}

// The banner: an MDI child showing banner.bmp from the program folder.
class BannerWindow : public fw::MdiChild {
 public:
  // An empty file name or a picture that cannot be loaded leaves a hidden window, so the frame has
  // a banner object to delete in either case; showsPicture() tells the two apart.
  BannerWindow(fw::MdiFrame* frame, const zString& file) : fw::MdiChild(frame, "") {
    QPixmap picture;
    if (!file.empty() && picture.load(fw::toQt(file))) {
      // The window is on screen already: the pane is shown by hand, and the
      // layout gives the window the picture's size.
      auto* pane = new QLabel(this);
      pane->setPixmap(picture);
      auto* layout = new QVBoxLayout(this);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(pane);
      pane->show();
      subWindow()->setWindowFlags(Qt::FramelessWindowHint);
      subWindow()->adjustSize();
      // Centred in the client area. The size must be final before this, since half of it is taken
      // off the centre point.
      QRect area = frame->client()->viewport()->rect();
      subWindow()->move(area.center() - subWindow()->rect().center());
      subWindow()->showNormal();
      showsPicture_ = true;
    } else {
      resize(100, 100);
      subWindow()->hide();
    }
  }
  bool showsPicture() const { return showsPicture_; }

 private:
  bool showsPicture_ = false;
};

// Drops the folder and the last extension: "/data/staff.old.dbs" gives "staff.old", and an empty
// path gives an empty title.
zString fileTitle(const zString& path) {
  std::filesystem::path p(path);
  return p.stem().string();
}

zString upperCase(zString text) {
  // std::toupper is undefined for negative values, which a plain char above 127 can have, hence
  // the cast to unsigned char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

zString programVersionText() { return MARQ_FILE_VERSION; }

// Matches "BETA" in any letter case or the single byte 0xDF anywhere in the text, so "2.0 beta 3"
// counts. The text is taken by value because it is changed to capitals for the search.
bool isBetaVersion(zString versionText) {
  versionText = upperCase(versionText);
  return versionText.find("BETA") != zString::npos || versionText.find('\xDF') != zString::npos;
}

// The order of the steps matters: the settings step uses the users list, the database object and
// the menus, so it comes after them. buildSteps_ records the name of each step as it is completed.
MainFrame::MainFrame(const StartOptions& options) : fw::MdiFrame(nullptr, 640, 480), options_(options) {
  fw::setMainWindow(this);
  ResourceStringCache::Scope scope;
  // 1-2. The Window popup, then the frame (empty caption, 640 x 480).
  windowMenu_ = fw::loadPopupMenu(3008, ResourceStringCache::text(ids::str::kWindowMenuTitle), this, menuHandlers());
  setWindowMenu(windowMenu_);
  setWindowTitle(QString());
  buildSteps_.push_back("window menu and frame");
  // 3-4. Members (the open database, empty), the program path.
  database_ = std::make_unique<dbData>();
  buildSteps_.push_back("members and program path");
  // 5. The users list; nobody is logged in. The site's installation
  // settings (digest value and prefix, default password) come first.
  loadInstallationSettings();
  users_ = std::make_unique<UserList>(options_.dataFolder + UserList::kFileName);
  users_->load();
  buildSteps_.push_back("users list");
  // 6. The menu bar with the Window and Help popups.
  fw::loadMenuBar(3002, mainMenu(), menuHandlers());
  appendPopup(windowMenu_);
  helpMenu_ = fw::loadPopupMenu(3009, ResourceStringCache::text(ids::str::kHelpCaption), this, menuHandlers());
  appendPopup(helpMenu_);
  buildSteps_.push_back("menu bar");
  // 7. Tool bar and status bar.
  buildBars();
  // 8. The first menu use finishes the start-up.
  menuHook_ = true;
  buildSteps_.push_back("menu hook");
  // 9. Keys.
  installAccelerators("MdiAccel");
  buildSteps_.push_back("accelerators");
  // 10. Settings and command line (activity log, lock file).
  loadSettings();
  // 11. The frame's help link.
  helpLink_ = std::make_unique<HelpLink>();
  // The handler captures nothing of the frame; the destructor still takes it away along with the
  // help link.
  fw::setHelpHandler([](int id) { HelpLink::showContext(id); });
  buildSteps_.push_back("help link");
  // 12. Command states (and the caption).
  updateCommandStates();
  buildSteps_.push_back("command states");
  // 13. Shown.
  show();
  buildSteps_.push_back("shown");
  // 14-16.
  checkDisplayColours();
  // Comes after show(), because the banner is centred in the client area of the frame as it stands
  // on the screen.
  startBannerAndTimer();
  setWindowIcon(fw::icon(5000));
  buildSteps_.push_back("icon");
}

void MainFrame::setVideoBoard(std::unique_ptr<mci::VideoBoard> board) { videoBoard_ = std::move(board); }

MainFrame::~MainFrame() {
  // Set first: from here on updateCommandStates() returns at once, so a part that reports a change
  // while it is being destroyed cannot make it read members already gone.
  closing_ = true;
  // The view first.
  if (databaseView_) {
    // The view goes while the database, the users list and the tool bar still exist. The pointer
    // is cleared because other methods take a null view to mean that no database is shown.
    delete databaseView_;
    databaseView_ = nullptr;
  }
  delete toolBar_;
  toolBar_ = nullptr;
  helpLink_.reset();
  fw::setHelpHandler(nullptr);
  // The log asks users_ for the current user's name, so it must write its last entries before the
  // users list is destroyed on the next line.
  activityLog_.reset();  // writes "Log End" and "Program End" when logging is on
  users_.reset();        // saves users.lst when changed
  database_.reset();
  twain_.reset();        // shuts the scanner library down
  startupTimer_.reset();
  pleaseWait_.reset();
  // Released only after the log and the users list have been written, so that a new start does not
  // take the lock while this one is still storing its data.
  lockFile().remove();
  fw::setMainWindow(nullptr);
}

void MainFrame::buildBars() {
  // Later calls return at once; a second pass would add another tool bar and status bar.
  if (barsBuilt_) return;
  barsBuilt_ = true;
  toolBar_ = new MainToolBar(this, MainToolBar::kMainMask, [this](int id) { dispatchCommand(id); });
  toolBar_->linkMenu([this] { return static_cast<QWidget*>(shownMenu()); });
  addToolBar(Qt::TopToolBarArea, toolBar_);
  statusBar_ = new fw::StatusBar(this, true);
  // Field 11 serves both the record counter and the zoom, field 10 the pointer position or a size,
  // and field 12 the user's level. Whichever was written last shows, which is why both shared
  // fields have a method to clear them.
  statusBar_->addField(11, "xxxxxx:xxxxxx:xxxxxx");
  statusBar_->addField(10, "xx.xx,xx.xx");
  statusBar_->addField(12, "xxxxxxxxxxxxx");
  setStatusBar(statusBar_);
  resize(640, 480);
  buildSteps_.push_back("tool bar and status bar");
  // barsBuilt_ is part of the compared states source, so this call does not match one made before
  // the bars existed and sets each state anew.
  updateCommandStates();
}

// Wraps what the settings reader needs from the frame into hooks, lets the global loadSettings()
// call them in its own order, then copies the results into members. The hooks end with this
// method, but the log keeps its services, so those refer to the frame and to no local variable.
void MainFrame::loadSettings() {
  StartupHooks hooks;
  hooks.startActivityLog = [this](bool on) {
    ActivityLogServices services;
    services.shortDate = [](std::time_t t) {
      std::tm local{};
      localtime_r(&t, &local);
      return win::formatShortDate(local);
    };
    services.time = [](std::time_t t) {
      std::tm local{};
      localtime_r(&t, &local);
      return win::formatTime(local);
    };
    // Asked at the time of use, so the log gets the user logged in then and not the one at
    // start-up.
    services.userName = [this] { return users_->currentUserName(); };
    services.eventText = [](int id) { return fw::loadString(id); };
    services.openFailed = activityLogOpenFailureNotice(this);
    services.writeSetting = [](const zString& s, const zString& k, const zString& v) {
      writeIniString(s.c_str(), k.c_str(), v.c_str());
    };
    std::filesystem::path program(options_.programFile);
    // The folder and the name are simply joined, so dataFolder must end with a separator: "/data/"
    // and "/opt/marq.exe" give "/data/marq.TXT".
    activityLog_ = std::make_unique<ActivityLog>(options_.dataFolder + program.stem().string() + ".TXT", on,
                                                 std::move(services));
    if (on)
      activityLog_->start();
    else
      activityLog_->stop();
    buildSteps_.push_back("activity log");
  };
  hooks.writeLockFile = [this](const zString& name) {
    // The callbacks are set before write(), which starts answering other instances. The caption is
    // read when it is asked for, so later changes of the title are seen.
    lockFile().setWindow([this] { return fw::fromQt(windowTitle()); },
                         [this] {
                           showNormal();
                           raise();
                           activateWindow();
                         });
    // The result is not used: the start goes on even when the lock file could not be taken or
    // written.
    lockFile().write(win::currentWindowHandle(), name);
    buildSteps_.push_back("lock file");
  };
  hooks.currentUserName = [this] { return users_->currentUserName(); };
  hooks.currentLevelName = [this] { return levelName(users_->currentLevel()); };
  hooks.setMetricUnits = [this](bool metric) {
    ::setMetricUnits(
        metric, [](const zString& s, const zString& k, const zString& v) { writeIniString(s.c_str(), k.c_str(), v.c_str()); },
        [this](int id, bool on) { fw::checkMenuItem(shownMenu(), id, on); });
  };
  // Puts the numbers into the message's places in the order given and hands back the answer of the
  // Yes/No box.
  hooks.ask = [this](int messageId, const std::vector<int>& args) {
    ResourceStringCache::Scope scope;
    std::vector<zString> numbers;
    for (int n : args) numbers.push_back(std::to_string(n));
    zString text = fillText(ResourceStringCache::text(messageId), numbers);
    MessageDialog box(this, ResourceStringCache::text(ids::str::kWarningHeader), text.c_str(), 0, MessageStyle::kQuestionYesNo);
    return box.result();
  };
  hooks.defaultProgramName = fw::loadString(ids::str::kProgramName);
  // The leading :: is needed, since the method of the same name hides the global function. The
  // hooks have run when this returns, so the log and the lock file no longer wait for the values
  // copied below.
  StartupSettings s = ::loadSettings(CommandLine(options_.commandLine), hooks);
  programName_ = s.programName;
  photoPathSuffix_ = s.photoPathSuffix;
  // currentTerms() takes the file title from this path for the menu item that opens the last
  // database.
  lastDatabase_ = s.lastFileOpened;
  database_->descriptor().setBarcodeFactor(s.barcodeFactor);
  database_->descriptor().setDateAndTime(static_cast<uint32_t>(s.yearBase), s.showSeconds != 0);
  autoFillIn_ = s.autoFillIn;
  fancyCursors_ = s.fancyCursors;
  useVideoForWindows_ = s.useVideoForWindows;
  noInitialSelection_ = s.noInitialSelection;
  doubleSided_ = 0;
  buildSteps_.push_back("settings");
}

bool MainFrame::checkDisplayColours() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // A depth given in the options overrides the screen's, and 24 is assumed when there is no
  // screen. A depth of 4 brings the warning and false, while 8 passes silently.
  colourBits_ = options_.screenDepth ? options_.screenDepth : (screen ? screen->depth() : 24);
  paletteDevice_ = false;  // no palette screens here
  buildSteps_.push_back("display colours");
  if (colourBits_ >= 8) return true;
  ResourceStringCache::Scope scope;
  MessageDialog box(this, ResourceStringCache::text(ids::str::kWarningHeader), ResourceStringCache::text(ids::str::kFewColours),
                    ids::help::kDisplayColours,
                    MessageStyle::kWarningOk);
  return false;
}

void MainFrame::startBannerAndTimer() {
  zString bannerFile = options_.programFolder + "banner.bmp";
  // A missing banner file is passed as an empty name, for which the banner window stays hidden and
  // the shorter timer is used.
  auto* banner = new BannerWindow(this, win::findExistingPath(bannerFile) ? bannerFile : zString());
  banner_ = banner;
  bannerShowsPicture_ = banner->showsPicture();
  twain_ = std::make_unique<Twain>();
  twain_->setSettingsFile(iniPath());
  startupTimer_ = std::make_unique<fw::Timer>(bannerShowsPicture_ ? kBannerTimerMs : kStartupTimerMs, true,
                                              [this] { finishStartup(); });
  buildSteps_.push_back(bannerShowsPicture_ ? "banner and timer 10000" : "banner and timer 1000");
}

// finishStartup() clears the hook, so only the first menu use before the timer has this effect.
void MainFrame::onMenuUse() {
  if (menuHook_) finishStartup();
}

void MainFrame::finishStartup() {
  if (startupFinished_) return;
  // The timer and the first menu use both lead here, and whichever comes first does the work. The
  // flag is set before any message box or database opening, because these can handle events and
  // bring the other one in.
  startupFinished_ = true;
  ++startupRuns_;
  menuHook_ = false;
  if (banner_) {
    delete banner_;
    banner_ = nullptr;
  }
  startupTimer_.reset();
  ResourceStringCache::Scope scope;
  if (isBetaVersion(options_.versionText)) {
    MessageDialog box(this, ResourceStringCache::text(ids::str::kWarningHeader), ResourceStringCache::text(ids::str::kBetaRelease), 0,
                      MessageStyle::kWarningOk);
  }
  zString database;
  if (CommandLine(options_.commandLine).firstArgument(database)) {
    // A bare file name is taken from the current folder: "staff.dbs" started in "/home/data"
    // becomes "/home/data/staff.dbs". A name with either kind of slash is passed on unchanged.
    if (database.find('/') == zString::npos && database.find('\\') == zString::npos) {
      zString folder = win::currentFolder();
      // A separator is added only where one is missing; an unknown current folder leaves the name
      // as it was given.
      if (!folder.empty() && folder.back() != '/') folder += '/';
      database = folder + database;
    }
    openDatabase(&database);
  }
}

void MainFrame::openDatabase(const zString* path) {
  if (openDatabaseOperation) openDatabaseOperation(path);
}

void MainFrame::redefineFieldAssignments(int32_t design) {
  if (redefineFieldAssignmentsOperation) redefineFieldAssignmentsOperation(design);
}

// The commands the frame answers to. onCommand() refuses a number missing here even if an
// operation is installed for it, so a new command needs both an entry and an operation. The order
// has no meaning for the lookup.
const std::vector<int>& MainFrame::commandIds() {
  using namespace ids::cmd;
  static const std::vector<int> ids = {
      kNewDatabase, kOpenDatabase, kExit, kPrint, kFastFind, kActivityLogging, kCloseDatabase, kNewVerticalCreditCard,
      kNewHorizontalCreditCard, kNewVerticalIbmCard, kNewHorizontalIbmCard, kNewVerticalAllPhotoCard,
      kNewHorizontalAllPhotoCard, kNewCustomSizeCard, kNewVerticalCr100Card, kNewHorizontalCr100Card,
      kNewDatabaseVerticalCreditCard, kNewDatabaseHorizontalCreditCard, kNewDatabaseVerticalIbmCard,
      kNewDatabaseHorizontalIbmCard, kNewDatabaseVerticalAllPhotoCard, kNewDatabaseHorizontalAllPhotoCard,
      kNewDatabaseCustomSizeCard, kNewDatabaseVerticalCr100Card, kNewDatabaseHorizontalCr100Card,
      kUserInformation, kManageDesigns, kEditTemplate, kReviseFields, kMetricUnits, kSetTwainSource, kMagneticSettings,
      kDossierDesign, kDossierDisplay, kAutoFillIn, kProgramSetUp, kReverseSide, kDoubleSided, kDataEntrySettings,
      kPrintBadges,       kOpenLastDatabase, kNewBadge, kReviseBadge, kDeleteBadge, kDeleteSelectedBadges, kFirstRecord,
      kLastRecord, kNextRecord, kPreviousRecord, kSelectionCriteria, kSelectAll, kSortOrder, kVideoBoardCapture,
      kAcquirePhoto, kPhotoFromFile, kEnterUserName, kReviseLayout, kRedefineFieldAssignments,
      kChangeCompression, kModifyFieldSettings, kDatabaseInformation, kHelpContents, kAbout, kCascade, kTile,
      kArrangeIcons, kPaste, kCopy, kCut, kDelete, kNextItem};
  return ids;
}

bool MainFrame::setOperation(int command, std::function<void()> operation) {
  // emplace() does not replace an existing entry, so the first installation wins and the second is
  // reported. An empty function also takes up the place, though hasOperation() then still answers
  // false.
  if (!operations_.emplace(command, std::move(operation)).second) {
    qCritical("command %d is installed twice; the first operation stays", command);
    return false;
  }
  return true;
}

bool MainFrame::hasOperation(int command) const {
  auto it = operations_.find(command);
  return it != operations_.end() && it->second;
}

void MainFrame::refreshDatabaseView() {
  if (databaseView_ && refreshViewOperation) refreshViewOperation();
}

// Answers 0 only for a number outside the frame's list. A command that is not allowed now, or has
// no operation, still counts as handled and gives 1.
int MainFrame::onCommand(int command) {
  if (!isFrameCommand(command)) return 0;
  HelpLink link;  // the help system stays up while the command runs
  showTitleAndLevel();
  {
    // Counted and not just flagged, since one command can start another. The small struct takes
    // the count back however the block is left, even by an exception; recordMoved() would
    // otherwise stay silent for good.
    ++commandsRunning_;
    struct Ended {
      int& running;
      ~Ended() { --running; }
    } ended{commandsRunning_};
    // The terms are gathered anew here, so the decision does not depend on how a menu item or
    // button happens to look.
    if (commandAllowedNow(command, currentTerms()))
      if (auto it = operations_.find(command); it != operations_.end() && it->second) it->second();
  }
  updateCommandStates();
  return 1;
}

void MainFrame::toggleAutoFillIn() {
  // The check mark and the stored setting are changed together with the flag, so the choice holds
  // at the next start.
  autoFillIn_ = !autoFillIn_;
  fw::checkMenuItem(shownMenu(), ids::cmd::kAutoFillIn, autoFillIn_);
  writeIniString("Status", "AUTOFILLIN", autoFillIn_ ? "ON" : "OFF");
}

void MainFrame::forwardEditCommand(int command) {
  if (fw::MdiChild* child = activeChild()) child->onCommand(command);
}

CommandTerms MainFrame::currentTerms() const {
  CommandTerms t;
  // Without a view, or before databaseTerms is connected, the database values keep their defaults.
  // The user level is 0 while there is no users list.
  t.view = databaseView_ != nullptr;
  t.active = t.view && activeChild() == databaseView_;
  t.level = users_ ? users_->currentLevel() : 0;
  if (t.view && databaseTerms) {
    DatabaseTerms d = databaseTerms();
    t.n = d.n;
    t.c = d.c;
    t.deleted = d.deleted;
    t.fields = d.fields;
    t.photo = d.photo;
    t.revisable = d.revisable;
    t.fourColumns = d.fourColumns;
    t.dossier = d.dossier;
    t.dossierSupervisorOnly = d.dossierSupervisorOnly;
    t.printAndCaptureForAll = d.printAndCaptureForAll;
    t.printJob = d.printJob;
  }
  t.cardWindows = cardWindows_;
  t.lastName = fileTitle(lastDatabase_);
  return t;
}

void MainFrame::showTitleAndLevel() {
  setWindowTitle(fw::toQt(programName_));
  zString level = users_ ? levelName(users_->currentLevel()) : zString();
  // Writes the level with one capital letter: "SUPERVISOR" becomes "Supervisor". An empty level
  // clears the field.
  for (size_t i = 0; i < level.size(); ++i)
    level[i] = static_cast<char>(i == 0 ? std::toupper(static_cast<unsigned char>(level[i]))
                                        : std::tolower(static_cast<unsigned char>(level[i])));
  showLevelName(level);
}

// Called freely, after commands and on many events, so it compares everything the states depend on
// with the last call and stops when nothing differs. `menu` is a menu to be set besides the
// frame's own; null means there is none.
void MainFrame::updateCommandStates(QWidget* menu) {
  if (closing_) return;
  CommandTerms terms = currentTerms();
  // Done before the comparison, because the caption and the level field are not covered by it.
  showTitleAndLevel();
  StatesSource source{terms, menu, shownMenu(), autoFillIn_, barsBuilt_};
  // The two menus are part of the source, so a menu that was swapped in gets its states even when
  // the terms are the same. A new input to computeCommandStates() must be added to the source as
  // well, or its changes would be missed.
  if (statesSource_ == source) return;
  statesSource_ = std::move(source);
  for (const CommandState& s : computeCommandStates(terms, menu != nullptr, autoFillIn_)) {
    switch (s.target) {
      case StateTarget::ToolBar:
        if (toolBar_) toolBar_->enableButton(s.id, s.enabled);
        break;
      case StateTarget::FrameMenu:
        setCommandState(s.id, s.enabled);
        break;
      case StateTarget::GivenMenu:
        // For a check item `enabled` carries the check mark and not whether the item can be
        // chosen.
        if (s.check)
          fw::checkMenuItem(menu, s.id, s.enabled);
        else
          setCommandState(s.id, s.enabled, menu);
        break;
    }
  }
  if (barsBuilt_ && !terms.lastName.empty()) {
    ResourceStringCache::Scope scope;
    // The item is found by its command number within the first popup, so its place there is free
    // to change. With no last database its text is left alone.
    const zString caption = fillText(ResourceStringCache::text(ids::str::kOpenNamedDatabase), {upperCase(terms.lastName)});
    QList<QAction*> popups = mainMenu()->actions();
    if (!popups.isEmpty() && popups.front()->menu())
      for (QAction* item : popups.front()->menu()->actions())
        if (fw::commandOf(item) == ids::cmd::kOpenLastDatabase) item->setText(fw::toQt(caption));
  }
  // A menu bar repaints by itself when one of its items changes.
}

void MainFrame::recordMoved() {
  // A command that walks records (Delete Selected, a print run) would set
  // them at every step; its end sets them once.
  if (commandsRunning_ == 0) updateCommandStates();
}

void MainFrame::setCommandState(int command, bool enabled, QWidget* menu) {
  // There is nothing to set before the bars exist; the call at the end of buildBars() catches up.
  if (!barsBuilt_) return;
  fw::enableMenuItem(menu ? menu : shownMenu(), command, enabled);
}

void MainFrame::setReverseSideState(bool checked, bool enabled) {
  if (!toolBar_) return;
  toolBar_->checkButton(ids::cmd::kReverseSide, checked);
  fw::checkMenuItem(shownMenu(), ids::cmd::kReverseSide, checked);
  toolBar_->enableButton(ids::cmd::kReverseSide, enabled);
}

bool MainFrame::askChildrenToClose() {
  // Stops at the first child that is not ready and brings it to the front, so the user sees what
  // holds up the closing. Children after it are not asked.
  for (fw::MdiChild* child : children()) {
    if (child->notReady()) {
      child->activate();
      return false;
    }
  }
  return true;
}

void MainFrame::exitProgram() {
  if (askChildrenToClose()) fw::Application::quit();
}

bool MainFrame::notReady() {
  // True means that the window must stay open, so a close that arrives before the bars are built
  // is refused.
  if (!barsBuilt_) return true;
  // The close box asks the child windows as Exit does.
  return !askChildrenToClose();
}

void MainFrame::onMenuHover(int command) {
  if (statusBar_) statusBar_->showCommandHelp(command);
}

void MainFrame::onChildActivated(fw::MdiChild* child) {
  // Only the database view has its states set on activation, and with its own menu, which may not
  // have been set since the terms changed.
  if (child && child == databaseView_) updateCommandStates(child->ownMenu());
}

void MainFrame::setDatabaseView(fw::MdiChild* view) {
  // The pointer is set before the states are computed, since currentTerms() derives both `view`
  // and `active` from it. Null takes the view away and leaves the frame's own menu to be set.
  databaseView_ = view;
  updateCommandStates(view ? view->ownMenu() : nullptr);
}

void MainFrame::showPleaseWait(const char* text, QWidget* parent) {
  // Nothing is shown for a minimised parent. A notice already on screen stays with its first text,
  // so calls do not stack and one hidePleaseWait() ends them.
  if (parent && parent->isMinimized()) return;
  if (pleaseWait_) return;
  ResourceStringCache::Scope scope;
  pleaseWait_ = std::make_unique<MessageDialog>(parent, ResourceStringCache::text(ids::str::kPleaseWaitHeader), text, 0, MessageStyle::kWarningWait);
}

void MainFrame::hidePleaseWait() {
  if (!pleaseWait_) return;
  pleaseWait_.reset();
  update();
}

void MainFrame::showStatusText(const zString& text) {
  if (barsBuilt_) statusBar_->setField(0, text);
}

void MainFrame::clearStatusText() { showStatusText(""); }

void MainFrame::showPosition(float x, float y) {
  if (!barsBuilt_) return;
  char text[64];
  // The position comes in inches: 1.5 and 2 show as "1.50,2.00", or in metric units as "38.1,50.8"
  // millimetres.
  if (metricUnits())
    std::snprintf(text, sizeof text, "%.*f,%.*f", 1, x * 25.4, 1, y * 25.4);
  else
    std::snprintf(text, sizeof text, "%.*f,%.*f", 2, double(x), 2, double(y));
  statusBar_->setField(10, text);
}

void MainFrame::showSize(int width, int height) {
  if (!barsBuilt_) return;
  char text[64];
  // The size comes in hundredths of an inch: 338 by 213 shows as "3.38x2.13", or in metric units
  // as "85.9x54.1". It replaces the pointer position in the same field.
  double w = width * 0.01, h = height * 0.01;
  if (metricUnits())
    std::snprintf(text, sizeof text, "%.*fx%.*f", 1, w * 25.4, 1, h * 25.4);
  else
    std::snprintf(text, sizeof text, "%.*fx%.*f", 2, w, 2, h);
  statusBar_->setField(10, text);
}

void MainFrame::clearPosition() {
  if (barsBuilt_) statusBar_->setField(10, "");
}

void MainFrame::showLevelName(const zString& text) {
  if (barsBuilt_) statusBar_->setField(12, text);
}

void MainFrame::showZoom(float factor) {
  if (!statusBar_) return;
  ResourceStringCache::Scope scope;
  // Below 1 the reciprocal is shown behind the byte 0xF7 instead of an x: 2.0 gives 2 and 0.25
  // gives 4. Fractions are cut off, so 1.5 shows as 1. The factor must be above zero.
  const bool enlarged = factor >= 1.0f;
  const zString text = fillText(ResourceStringCache::text(ids::str::kScale),
                                {zString(1, enlarged ? 'x' : '\xF7'),
                                 std::to_string(static_cast<int>(enlarged ? factor : 1.0f / factor))});
  statusBar_->setField(11, text);
}

void MainFrame::clearRecordField() {
  if (statusBar_) statusBar_->setField(11, "");
}

void MainFrame::showRecordCounter(long current, const zString& changed, long selected, long total) {
  if (!statusBar_) return;
  char text[96];
  // Only a text of exactly "X" or "x" marks the record as changed. Record 5 of 12 selected and 300
  // in all then shows as "5*:12:300".
  bool star = changed.size() == 1 && (changed[0] == 'X' || changed[0] == 'x');
  std::snprintf(text, sizeof text, "%ld%s:%ld:%ld", current, star ? "*" : "", selected, total);
  statusBar_->setField(11, text);
}
