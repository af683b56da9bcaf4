// The one MDI frame window of the program: built in a fixed order, it holds
// the open badge database, the users list, the activity log, the tool bar
// and status bar, the help link and the start-up timer. Every command id
// arrives at onCommand, which runs the operation installed for it
// (app/ProgramWiring.h puts the program together).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandStates.h"
#include "platform/framework/MdiFrame.h"
#include "platform/framework/zString.h"

class ActivityLog;
class HelpLink;
class MainToolBar;
class MessageDialog;
class Twain;
class UserList;
class dbData;
class dbView;
namespace mci {
class VideoBoard;
}
namespace fw {
class StatusBar;
class Timer;
}  // namespace fw

// What the frame needs to know of the process.
struct StartOptions {
  zString programFile;    // full path of the program file
  zString programFolder;  // where banner.bmp may lie
  zString dataFolder;     // program data: INI file, lock file, users.lst, log
  zString commandLine;
  zString versionText;    // the program's file version
  int screenDepth = 0;    // bits per pixel; 0 asks the screen
};

// The database state the command rules read (filled by the database view).
struct DatabaseTerms {
  long n = 0, c = 0, total = 0;
  bool deleted = false, fields = false, photo = false, revisable = false, fourColumns = false,
       dossier = false, dossierSupervisorOnly = false, printAndCaptureForAll = false;
  bool printJob = false;  // a print job holds the view's pane
};

class MainFrame : public fw::MdiFrame {
 public:
  explicit MainFrame(const StartOptions& options);
  ~MainFrame() override;

  // Command dispatch: answers 1 when the id is one of the frame's.
  int onCommand(int command) override;
  // Every command id the frame answers.
  static const std::vector<int>& commandIds();
  // Adds the operation of a command. A command has one operation: a second
  // registration is refused (false, logged) and the first one stays.
  bool setOperation(int command, std::function<void()> operation);
  bool hasOperation(int command) const;
  // Sets the command states anew when a term they are computed from, the
  // given menu or the shown menu changed since the last time.
  void updateCommandStates(QWidget* menu = nullptr);
  // A record move: the states follow at once, or when the running command ends.
  void recordMoved();
  void setCommandState(int command, bool enabled, QWidget* menu = nullptr);
  void setReverseSideState(bool checked, bool enabled);
  void showTitleAndLevel();
  void exitProgram();
  void forwardEditCommand(int command);
  void showPleaseWait(const char* text, QWidget* parent);
  void hidePleaseWait();
  // Opens a badge database (null: asks for one).
  void openDatabase(const zString* path);
  std::function<void(const zString* path)> openDatabaseOperation;
  // The Field Assignments window on design n of the open database (-1: the
  // current design).
  void redefineFieldAssignments(int32_t design);
  std::function<void(int32_t design)> redefineFieldAssignmentsOperation;
  // Shows the open database's records anew when it has a view.
  void refreshDatabaseView();
  std::function<void()> refreshViewOperation;
  // The print dialog and the start of a run from the database view; 1 when
  // printing was started.
  std::function<int(dbView& view)> printFromView;
  void toggleAutoFillIn();

  // Status bar.
  void showStatusText(const zString& text);
  void clearStatusText();
  void showPosition(float x, float y);
  void showSize(int width, int height);
  void clearPosition();
  void showLevelName(const zString& text);
  void showZoom(float factor);
  void clearRecordField();
  void showRecordCounter(long current, const zString& changed, long selected, long total);

  // The database view and its state.
  void setDatabaseView(fw::MdiChild* view);
  fw::MdiChild* databaseView() const { return databaseView_; }
  std::function<DatabaseTerms()> databaseTerms;
  void changeCardWindows(int delta) { cardWindows_ += delta; }
  CommandTerms currentTerms() const;

  // Start-up.
  void finishStartup();
  bool startupFinished() const { return startupFinished_; }
  int startupRuns() const { return startupRuns_; }
  bool barsBuilt() const { return barsBuilt_; }
  // The steps of construction, in the order they ran.
  const std::vector<std::string>& buildSteps() const { return buildSteps_; }

  // The open badge database: one object for the frame's lifetime, reset by
  // every open, never replaced.
  dbData& database() { return *database_; }
  UserList& users() { return *users_; }
  ActivityLog* activityLog() { return activityLog_.get(); }
  MainToolBar* toolBar() { return toolBar_; }
  fw::StatusBar* statusBarFields() { return statusBar_; }
  const zString& programName() const { return programName_; }
  const zString& lastDatabase() const { return lastDatabase_; }
  void setLastDatabase(const zString& path) { lastDatabase_ = path; }
  bool autoFillIn() const { return autoFillIn_; }
  bool fancyCursors() const { return fancyCursors_; }
  bool useVideoForWindows() const { return useVideoForWindows_; }
  void setUseVideoForWindows(bool on) { useVideoForWindows_ = on; }
  bool noInitialSelection() const { return noInitialSelection_; }
  const zString& photoPathSuffix() const { return photoPathSuffix_; }
  int colourBits() const { return colourBits_; }
  MessageDialog* pleaseWaitBox() const { return pleaseWait_.get(); }
  Twain* twain() const { return twain_.get(); }
  // The video-board controller a site supplies; none by default.
  mci::VideoBoard* videoBoard() const { return videoBoard_.get(); }
  void setVideoBoard(std::unique_ptr<mci::VideoBoard> board);

 protected:
  bool notReady() override;
  void onMenuUse() override;
  void onMenuHover(int command) override;
  void onChildActivated(fw::MdiChild* child) override;

 private:
  void buildBars();
  void loadSettings();
  bool checkDisplayColours();
  void startBannerAndTimer();
  bool askChildrenToClose();

  StartOptions options_;
  std::vector<std::string> buildSteps_;
  std::map<int, std::function<void()>> operations_;
  std::unique_ptr<dbData> database_;
  QMenu* windowMenu_ = nullptr;
  QMenu* helpMenu_ = nullptr;
  std::unique_ptr<UserList> users_;
  std::unique_ptr<ActivityLog> activityLog_;
  std::unique_ptr<HelpLink> helpLink_;
  MainToolBar* toolBar_ = nullptr;
  fw::StatusBar* statusBar_ = nullptr;
  fw::MdiChild* databaseView_ = nullptr;
  fw::MdiChild* banner_ = nullptr;
  bool bannerShowsPicture_ = false;
  std::unique_ptr<fw::Timer> startupTimer_;
  std::unique_ptr<MessageDialog> pleaseWait_;
  std::unique_ptr<Twain> twain_;
  std::unique_ptr<mci::VideoBoard> videoBoard_;
  zString programName_;
  zString lastDatabase_;
  zString photoPathSuffix_;
  bool closing_ = false;
  bool barsBuilt_ = false;
  bool menuHook_ = false;
  bool startupFinished_ = false;
  int startupRuns_ = 0;
  int cardWindows_ = 0;
  int commandsRunning_ = 0;
  // What the command states were last set from.
  struct StatesSource {
    CommandTerms terms;
    const QWidget* menu = nullptr;
    const QWidget* shown = nullptr;
    bool autoFillIn = false;
    bool barsBuilt = false;
    bool operator==(const StatesSource&) const = default;
  };
  std::optional<StatesSource> statesSource_;
  int doubleSided_ = 0;
  bool autoFillIn_ = false;
  bool fancyCursors_ = true;
  bool useVideoForWindows_ = false;
  bool noInitialSelection_ = false;
  bool paletteDevice_ = false;
  int colourBits_ = 0;
};

// The program's file version text, e.g. "0.1.0".
zString programVersionText();
// 1 when the version text, upper-cased, holds "BETA" or the character 223.
bool isBetaVersion(zString versionText);
