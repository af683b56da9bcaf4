/*
 * Runs the login, new user and maintenance dialogs and packs them as callbacks for the login code.
 * dialogLoginServices is the way in: its closures build a dialog when called, run it and hand back
 * a plain result, so the caller never touches a control. Fields reach the members when a dialog
 * stores its controls, and results are read after run(). The maintenance dialog instead passes
 * each change to its UserMaintenance object at once, and has to keep track of which user its
 * fields belong to.
 */
#include "app/UserDialogs.h"

#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "foundation/TextFill.h"
#include "platform/framework/QtText.h"
#include "platform/help/HelpLink.h"
#include "resources/Ids.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>


namespace {

namespace login = ids::ctl::Login;
namespace newUser = ids::ctl::NewUser;
namespace maintenance = ids::ctl::UserMaintenance;

// Names and passwords are typed in capitals.
constexpr const char* kCapitals = "!(40)";

// The combo index doubles as the level: NewUserDialog stores it as level_ and showSelected sets it
// from user->level. This holds while levels start at 0 and are added in unbroken order.
void fillLevels(QComboBox* combo) {
  if (!combo) return;
  combo->clear();
  for (int level = kBrowse; level <= kMaster; ++level) combo->addItem(fw::toQt(levelName(level)));
}

}  // namespace

// ------------------------------------------------------------ LoginDialog

LoginDialog::LoginDialog(QWidget* parent, const UserList& users, int currentLevel)
    : fw::Dialog(parent, ids::dlg::kLogin), users_(users) {
  bindText(login::kName, &name_, kCapitals);
  bindText(login::kPassword, &password_, kCapitals);
  // The default password is shown only while the default user still has it.
  const bool showDefault = users.defaultUserUnchanged();
  if (QWidget* info = control(login::kDefaultUserNote)) {
    // The control's own text is the pattern. It is filled with the default password, or with
    // nothing when the note is to be hidden.
    const zString text = fillText(fw::controlText(this, login::kDefaultUserNote),
                                  {showDefault ? installationSettings().defaultPassword : zString()});
    fw::setControlText(this, login::kDefaultUserNote, text);
    info->setVisible(showDefault);
  }
  if (QWidget* general = control(login::kGeneralNote)) general->setVisible(!showDefault);
  // At browse level there is no higher login to leave, so the button is disabled.
  if (QWidget* logOut = control(login::kLogOut)) logOut->setEnabled(currentLevel != kBrowse);
  for (int id : {login::kName, login::kPassword})
    if (auto* edit = controlAs<QLineEdit>(id))
      QObject::connect(edit, &QLineEdit::textChanged, this, [this] { liveCheck(); });
  if (QWidget* name = control(login::kName)) name->setFocus();
}

// Runs on every change of either edit. Button 1 is enabled only while name and password match a
// user, and maintenance only if that user is also at kMaster; a match at a lower level can log in
// but not maintain.
void LoginDialog::liveCheck() {
  const UserInfo* user = users_.findUser(fw::controlText(this, login::kName), fw::controlText(this, login::kPassword));
  if (QWidget* logIn = control(1)) logIn->setEnabled(user != nullptr);
  if (QWidget* maintain = control(login::kMaintain)) maintain->setEnabled(user && user->level == kMaster);
}

void LoginDialog::onButton(int id) {
  switch (id) {
    case login::kMaintain:
    case login::kLogOut:
      // These buttons bypass the base class, so the edits have to be copied to name_ and password_
      // here, before the dialog ends.
      storeControls();
      (id == login::kMaintain ? maintenance_ : logOut_) = true;
      endDialog(1);
      break;
    case 9:
      HelpLink{ids::help::kSecurity};
      break;
    default:
      fw::Dialog::onButton(id);
  }
}

// Log out and maintenance also end with 1, so the first value alone does not mean a plain login;
// the two flags tell them apart.
LoginResult LoginDialog::loginResult() const {
  return {result() == 1, logOut_, maintenance_, name_, password_};
}

// ---------------------------------------------------------- NewUserDialog

NewUserDialog::NewUserDialog(QWidget* parent) : fw::Dialog(parent, ids::dlg::kNewUser) {
  // Both edits refuse an empty text, so an accepted dialog has a name and a password.
  for (zString* value : {&name_, &password_})
    if (fw::FormattedEdit* edit = bindText(value == &name_ ? newUser::kName : newUser::kPassword, value, kCapitals))
      edit->setEmptyAllowed(false);
  fillLevels(controlAs<QComboBox>(newUser::kLevel));
  // This check never refuses; it serves to copy the level, which has no binding of its own. No
  // choice, index -1, becomes 0.
  addCheck([this] {
    if (auto* combo = controlAs<QComboBox>(newUser::kLevel)) level_ = std::max(0, combo->currentIndex());
    return true;
  });
}

void NewUserDialog::onButton(int id) {
  if (id == 9) {
    HelpLink{ids::help::kNewUser};
    return;
  }
  fw::Dialog::onButton(id);
}

// Each call makes a new object that the caller has to take over. Its constructor turns the plain
// password into a digest and marks the user list as changed.
UserInfo* NewUserDialog::makeUser() const { return new UserInfo(name_, password_, level_); }

// -------------------------------------------------- UserMaintenanceDialog

UserMaintenanceDialog::UserMaintenanceDialog(QWidget* parent, UserMaintenance& maintenance)
    : fw::Dialog(parent, ids::dlg::kUserMaintenance), maintenance_(maintenance) {
  if (auto* edit = controlAs<fw::FormattedEdit>(maintenance::kPassword)) {
    edit->setPicture(kCapitals);
    // The filter lets eventFilter see when the password edit gains and loses the focus.
    edit->installEventFilter(this);
  }
  fillLevels(controlAs<QComboBox>(maintenance::kLevel));
  if (auto* list = controlAs<QListWidget>(maintenance::kUsers)) {
    for (const UserInfo* user : maintenance_.working()) list->addItem(fw::toQt(user->name));
    // The order matters: commitPassword still works with shownName_, the user being left. With
    // showSelected first, the typed password would be overwritten by the mask and lost.
    QObject::connect(list, &QListWidget::currentRowChanged, this, [this] {
      commitPassword();
      showSelected();
    });
    list->setCurrentRow(0);
  }
  if (auto* combo = controlAs<QComboBox>(maintenance::kLevel))
    QObject::connect(combo, &QComboBox::currentIndexChanged, this, [this](int level) {
      // Setting the combo from code also emits this signal. Without the flag, merely selecting a
      // user would count as a change of level.
      if (!showing_) levelChosen(level);
    });
  // Needed for an empty list too, where setCurrentRow changes nothing and no signal comes.
  showSelected();
}

zString UserMaintenanceDialog::selectedName() const {
  auto* list = controlAs<QListWidget>(maintenance::kUsers);
  return list && list->currentItem() ? fw::fromQt(list->currentItem()->text()) : zString();
}

// Records whose data the fields show, then fills them. The password edit gets a fixed mask, never
// the stored value, and an unknown or empty name leaves the level combo blank with index -1.
void UserMaintenanceDialog::showSelected() {
  shownName_ = selectedName();
  const UserInfo* user = maintenance_.entry(shownName_);
  showing_ = true;
  if (auto* edit = controlAs<QLineEdit>(maintenance::kPassword)) edit->setText(UserMaintenance::kHiddenPassword);
  if (auto* combo = controlAs<QComboBox>(maintenance::kLevel)) combo->setCurrentIndex(user ? user->level : -1);
  showing_ = false;
}

// Passes on whatever the edit holds, the mask or an empty text included; nothing is filtered here.
void UserMaintenanceDialog::commitPassword() {
  if (auto* edit = controlAs<QLineEdit>(maintenance::kPassword))
    maintenance_.changePassword(shownName_, fw::fromQt(edit->text()));
}

void UserMaintenanceDialog::levelChosen(int level) {
  if (level < 0) return;
  // A refused change leaves the combo at the wrong entry, so the fields are filled again from the
  // stored level.
  if (!maintenance_.changeLevel(shownName_, level)) showSelected();
}

// Entering the edit clears the mask so that typing starts from nothing; leaving it commits the
// text. The event still goes to the base class.
bool UserMaintenanceDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == control(maintenance::kPassword)) {
    if (event->type() == QEvent::FocusIn) {
      if (auto* edit = controlAs<QLineEdit>(maintenance::kPassword)) edit->clear();
    } else if (event->type() == QEvent::FocusOut) {
      commitPassword();
    }
  }
  return fw::Dialog::eventFilter(watched, event);
}

void UserMaintenanceDialog::onButton(int id) {
  // A click moves the focus out of the password edit first.
  commitPassword();
  auto* list = controlAs<QListWidget>(maintenance::kUsers);
  switch (id) {
    case maintenance::kDelete: {
      // Copied first, because removing rows moves the selection and selectedName would then answer
      // another user.
      const zString name = selectedName();
      if (!list || !maintenance_.deleteUser(name)) return;
      // The whole name has to match, so deleting ANN leaves ANNA in the list.
      const QList<QListWidgetItem*> rows = list->findItems(fw::toQt(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
      // takeItem gives up ownership of the item, hence the delete.
      for (QListWidgetItem* row : rows) delete list->takeItem(list->row(row));
      list->setCurrentRow(0);
      showSelected();
      return;
    }
    case maintenance::kAdd: {
      NewUserDialog dialog(this);
      if (dialog.run() != 1) return;
      UserInfo* user = dialog.makeUser();
      // The name is copied before addUser takes the pointer, so the object is not read afterwards.
      // Only kAppended adds a row; any other answer leaves the list as it was.
      const zString name = user->name;
      if (maintenance_.addUser(user) == UserMaintenance::AddResult::kAppended && list)
        list->addItem(fw::toQt(name));
      showSelected();
      return;
    }
    case 9:
      HelpLink{ids::help::kUserMaintenance};
      return;
    default:
      fw::Dialog::onButton(id);
  }
}

// ----------------------------------------------------------------- wiring

MessagePrompt messageBoxPrompt(QWidget* parent) {
  return [parent](const MessageRequest& r) {
    ResourceStringCache::Scope scope;
    // Kept in a local so that the text passed as c_str() lives as long as the box.
    const zString header = r.fill.empty() ? zString(ResourceStringCache::text(r.headerId))
                                          : fillText(ResourceStringCache::text(r.headerId), {r.fill});
    MessageDialog box(parent, header.c_str(), ResourceStringCache::text(r.textId), r.helpId, r.style);
    return box.result();
  };
}

std::function<void(const std::string&)> activityLogOpenFailureNotice(QWidget* parent) {
  return [parent](const std::string& path) {
    ResourceStringCache::Scope scope;
    const zString text = fillText(ResourceStringCache::text(ids::str::kLogNotOpened), {path});
    MessageDialog box(parent, ResourceStringCache::text(ids::str::kErrorHeader), text.c_str(), 0, MessageStyle::kWarningOk);
  };
}

// `users` is held by reference and `parent` as a pointer, so both have to outlive the returned
// services. A given prompt takes precedence over the message boxes.
LoginServices dialogLoginServices(QWidget* parent, const UserList& users, ActivityLog* log,
                                  MessagePrompt prompt,
                                  std::function<void(const zString&, const zString&, const zString&)> writeSetting) {
  LoginServices services;
  services.runLogin = [parent, &users](int level) {
    LoginDialog dialog(parent, users, level);
    dialog.run();
    return dialog.loginResult();
  };
  services.runMaintenance = [parent](UserMaintenance& maintenance) {
    UserMaintenanceDialog dialog(parent, maintenance);
    return dialog.run() == 1;
  };
  services.writeSetting = std::move(writeSetting);
  services.prompt = prompt ? std::move(prompt) : messageBoxPrompt(parent);
  services.log = log;
  return services;
}
