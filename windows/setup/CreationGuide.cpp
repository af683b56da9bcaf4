/*
 * Leads the user from a chosen database file to a finished badge table: it finds or makes an ODBC
 * data source, asks for a table name, collects fields and templates, has the fields assigned to
 * each design and then creates the table. Each step leaves its result in the shared dbData or in
 * the guide's members, where the next one picks it up, so the order is fixed. The two dialogs keep
 * their answers as members until the guide copies them out. A step that fails or is cancelled ends
 * the run through undo, which disconnects and takes back what the guide recorded as made. An
 * import, if asked for, runs once the table exists.
 */
#include "windows/setup/CreationGuide.h"

#include "windows/setup/AddFieldDialog.h"
#include "windows/setup/DelimitedImport.h"
#include "windows/setup/FolderBrowser.h"
#include "windows/view/DescriptorMessages.h"
#include "foundation/KeywordCheck.h"
#include "foundation/MessageDialog.h"
#include "foundation/MultiSelectList.h"
#include "foundation/TextFill.h"
#include "platform/framework/CommonDialogs.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/help/HelpLink.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/OdbcDialect.h"
#include "platform/odbc/OdbcInstaller.h"
#include "resources/Ids.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

using ids::str::kErrorHeader, ids::str::kWarningHeader;
constexpr int kReservedWordCount = 324;
constexpr const char* kStandardDriver = "SQLite3";
constexpr const char* kSourceDescription = "Marquellinor badge database";
// In the order of the rows of the compression box. The row number becomes the compression type
// when the user goes on: rows 0 to 2 as they are, row 3 as type 4.
constexpr int kCompressionTexts[] = {ids::str::kUncompressed, ids::str::kRleCompression, ids::str::kJpegCompression,
                                     ids::str::kPngCompression};

namespace tableCtl = ids::ctl::GuideTableName;
namespace fieldsCtl = ids::ctl::GuideFields;

// The lookup given to findReservedWord; an id without a string gives no value, which differs from
// an empty text.
std::optional<zString> tableString(int id) {
  if (!fw::hasString(id)) return std::nullopt;
  return fw::loadString(id);
}

// The picker of a data source's database file: a SQLite file named in the
// Save As dialog (so that a new name can be given), ".db" added when the
// name has no extension, its folder made.
bool chooseDatabaseFile(QWidget* parent, int titleId, const std::string& filterName, const std::string& pattern,
                        std::string& path) {
  Filename databases;
  databases.toDatabaseFolder();
  zString chosen;
  if (!fw::getSaveFileName(parent, fw::loadString(titleId), filterName + ";;All Files (*)", databases.folder(),
                           chosen) ||
      chosen.empty())
    return false;
  fs::path file{std::string(chosen)};
  // The extension is taken from the pattern, so "*.db" turns "badges" into "badges.db", while
  // "badges.sqlite" stays as typed.
  if (!file.has_extension()) file += fs::path(pattern).extension();
  std::error_code ec;
  file = fs::absolute(file, ec);
  fs::create_directories(file.parent_path(), ec);
  path = file.string();
  return true;
}

}  // namespace

// ------------------------------------------------------------------ the road

CreationGuide::CreationGuide(dbData& db, QWidget* parent, AssignSurroundings assign)
    : db_(db), parent_(parent), assign_(std::move(assign)) {}

CreationGuide::~CreationGuide() = default;

bool CreationGuide::run(QWidget* parent, dbData& db, const AssignSurroundings& assign,
                        const std::optional<GuideImportChoice>& import) {
  // The guide lives for this call only; what outlasts it is the data source and the contents of
  // db.
  CreationGuide guide(db, parent, assign);
  if (!guide.createFromDataSource()) return false;
  if (import && !import->file.empty()) {
    // The new table is filled before any view shows it, each text column
    // feeding the next user field. The database stands whatever the import
    // answers: its messages tell the user about lines left out.
    ImportSettings settings;
    settings.file = import->file;
    settings.delimiter = import->delimiter;
    settings.skipFirstLine = import->skipFirstLine;
    ColumnProblem columnProblem;
    // Records are imported only when the table answers 1, and each such connection is closed again
    // here. The column problem is handed on below after either outcome.
    if (db.table().connectTable(&columnProblem) == 1) {
      importRecords(db.table(), db.descriptor(), settings, false);
      db.table().closeTable();
    }
    tellColumnProblem(columnProblem);
  }
  return true;
}

// "Staff list-2" gives VELLACARD_STAFF_LIST_2. Each byte from 0x80 up becomes an underscore, so a
// two-byte UTF-8 letter gives two. The unsigned cast is needed because isalnum is undefined for
// negative values.
zString CreationGuide::candidateSourceName(const zString& databaseName) {
  zString name = "VELLACARD_" + databaseName;
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    c = byte < 0x80 && std::isalnum(byte) ? static_cast<char>(std::toupper(byte)) : '_';
  }
  return name;
}

bool CreationGuide::createFromDataSource() {
  // The file was chosen before the guide started; reset keeps it.
  if (db_.descriptor().ownFile().empty()) return false;
  db_.reset(0);
  const zString databaseName = Filename(db_.descriptor().ownFile()).name();
  // Both answers are needed before the location can be filled in. The table name is not asked for
  // when the source failed.
  if (!makeDataSource(databaseName) || !chooseTable(databaseName)) {
    undo();
    return false;
  }
  TableLocation location = db_.descriptor().location();
  location.dataSource = source_;
  location.table = table_;
  // A table "guests" is paired with "qm_guests".
  location.separateTable = "qm_" + table_;
  location.driver = driver_;
  db_.descriptor().setLocation(location);
  db_.table().setDatabaseName(catalog_);
  // Needs the location set above, since it connects to the source named there, and has to come
  // before the field step, which works with the limits it finds.
  finishGuideCreation();
  // The first step to answer false keeps the later ones from running.
  if (!defineFieldsAndDesigns() || !assignFieldsToDesigns() || !createDatabase()) {
    undo();
    return false;
  }
  return true;
}

// Makes sure that a source of the derived name exists, has its database file and can serve badges,
// then keeps its driver and DBMS names. It returns false after any failure and leaves the cleaning
// up to the caller, which is why madeSource_ is set as soon as a source is known to exist.
bool CreationGuide::makeDataSource(const zString& databaseName) {
  const zString candidate = candidateSourceName(databaseName);
  // Refused before anything is registered, so there is nothing to take back.
  if (candidate.size() > kMaxSourceName) {
    showMessage(kErrorHeader, fillText(fw::loadString(ids::str::kSourceNameTooLong), {candidate}), 0,
                MessageStyle::kWarningOk);
    return false;
  }
  std::set<std::string> known;
  std::string name;
  for (bool more = dbConnection::firstDataSource(name); more; more = dbConnection::nextDataSource(name))
    known.insert(name);
  source_ = SQLDataSourceName(candidate, SQLDataSourceName::kOdbcIni);
  dbConnection& connection = db_.connection();
  connection.disconnect();
  if (!known.count(candidate)) {
    // A source of that name is the site's own choice (a PostgreSQL server,
    // for one) and is used as it is; otherwise a SQLite source is made.
    if (!dbConnection::addDataSource(candidate, kStandardDriver, {}) ||
        !OdbcInstaller::writeKey(candidate, "Description", kSourceDescription)) {
      // The source may exist although this failed, for instance when only its description could
      // not be written. A Driver entry that can be read shows that it does, and undo then removes
      // it.
      madeSource_ = !OdbcInstaller::readKey(candidate, "Driver").empty();
      showMessage(kErrorHeader, fillText(fw::loadString(ids::str::kSourceNotMade), {candidate}) + " " +
                                    OdbcInstaller::lastError(),
                  0, MessageStyle::kQuestionOk);
      return false;
    }
    madeSource_ = true;
  }

  // A source that keeps its database in a file needs that file: the user
  // picks or names one, and the first connection makes a new one.
  std::string driver;
  connection.driverOfSource(source_, driver);
  const std::string before = OdbcInstaller::readKey(candidate, "Database");
  std::error_code ec;
  bool usable = true;
  // A Database entry that is empty and one naming a file that is gone both lead in here; other
  // drivers skip this part.
  if (odbcSameName(driver, kStandardDriver) &&
      !fs::is_regular_file(before, ec)) {
    const DatabaseFileNeed need = connection.databaseFileNeed(source_);
    std::string path;
    // A file that is present needs nothing more. A missing one must be named by the user and then
    // attached, so cancelling the file dialog makes the source unusable, as does any other state.
    usable = need.state == DatabaseFileNeed::kPresent ||
             (need.state == DatabaseFileNeed::kMissing &&
              chooseDatabaseFile(parent_, need.titleId, need.filterName, need.pattern, path) &&
              connection.attachAccessFile(source_, path) == 1);
    const std::string after = OdbcInstaller::readKey(candidate, "Database");
    if (!after.empty() && after != before && fs::is_regular_file(after, ec)) madeFile_ = after;
  }
  // The source is not tested when the file step has already failed.
  if (usable) usable = connection.isSuitableAccessSource(source_) == 1;
  if (!usable) {
    // The name is asked for only over an open connection; otherwise the message shows a question
    // mark.
    zString dbms = connection.isConnected() ? zString(connection.dbmsName()) : zString();
    if (dbms.empty()) dbms = "?";
    showMessage(kErrorHeader, fillText(fw::loadString(ids::str::kSourceNotCapable), {dbms}), ids::help::kSourceNotUsable,
                MessageStyle::kQuestionOk);
    return false;
  }
  // Cleared so that the earlier answer cannot pass for the new one.
  driver.clear();
  connection.driverOfSource(source_, driver);
  if (!dbData::isBadgeDriver(driver)) {
    showMessage(kErrorHeader, fillText(fw::loadString(ids::str::kDriverNotCapable), {zString(driver)}), 0,
                MessageStyle::kQuestionOk);
    return false;
  }
  driver_ = driver;
  dbms_ = connection.dbmsName();
  return true;
}

bool CreationGuide::chooseTable(const zString& databaseName) {
  // The database name is offered as the first suggestion for the table name.
  TableNameDialog dialog(parent_, db_.connection(), source_, databaseName);
  if (!dialog.ask()) return false;
  table_ = dialog.name();
  catalog_ = dialog.catalog();
  return true;
}

// Collects the driver's limits that the field dialog works with: name length, sort columns and
// room for user fields. Without a connection the table's limits stay as they were.
void CreationGuide::finishGuideCreation() {
  BadgeTable& table = db_.table();
  dbConnection& connection = db_.connection();
  const SQLDataSourceName& source = db_.descriptor().location().dataSource;
  if (connection.connect(source, kErrorsReported) != 0) return;
  table.resetState();
  table.computeRecordSize();  // also the row size and literal limits
  // Copied only now, so that setLimits below does not undo what computeRecordSize has just worked
  // out.
  DriverLimits limits = table.limits();
  limits.maxColumnNameLength = connection.infoShort(SQL_MAX_COLUMN_NAME_LEN);
  // An answer of 0 or less is no usable limit, so the identifier limit is tried next and 64 is the
  // last resort.
  if (limits.maxColumnNameLength <= 0)
    limits.maxColumnNameLength = static_cast<int32_t>(connection.identifierLimit(source));
  if (limits.maxColumnNameLength <= 0) limits.maxColumnNameLength = 64;
  limits.maxOrderByColumns = static_cast<int32_t>(connection.driverLimit(SQL_MAX_COLUMNS_IN_ORDER_BY));
  // The special columns take their share first: a driver with 100 columns and 12 special ones
  // leaves 88. A driver that answers 0 ends at 0, not below, and updateButtons then applies no
  // limit.
  limits.userFieldLimit = std::max<int32_t>(
      static_cast<int32_t>(connection.driverLimit(SQL_MAX_COLUMNS_IN_TABLE)) - db_.descriptor().specialColumnCount(), 0);
  table.setLimits(limits);
}

bool CreationGuide::defineFieldsAndDesigns() {
  GuideFieldsDialog dialog(parent_, db_.descriptor(), db_.table(), db_.connection());
  if (!dialog.ask()) return false;
  // Design names are set by index, so older names beyond the new ones would otherwise remain.
  db_.descriptor().clearDesigns();
  dialog.fillDescriptor(db_.descriptor());
  // The record size depends on the fields just set, so the state from before is dropped and the
  // size computed again.
  db_.table().resetState();
  db_.table().computeRecordSize();
  return true;
}

bool CreationGuide::assignFieldsToDesigns() {
  for (int32_t i = 0; i < static_cast<int32_t>(db_.descriptor().designNames().count()); ++i) {
    const zString* name = db_.descriptor().designName(i);
    // An empty slot has nothing to assign and is passed over.
    if (!name || name->empty()) continue;
    GuideAssignWindow window(assign_, db_.descriptor(), db_.table(), db_.merge(), i);
    // One window left without saving ends the whole creation, whatever was saved for the designs
    // before it.
    if (!window.saved()) return false;
  }
  return true;
}

bool CreationGuide::createDatabase() {
  // Held until the function returns, so the message stays up while the table is created.
  const auto wait = std::make_unique<MessageDialog>(parent_, fw::loadString(ids::str::kPleaseWaitHeader).c_str(),
                                                    fw::loadString(ids::str::kContinuingCreation).c_str(), 0, MessageStyle::kWarningWait);
  DescriptorProblem problem;
  if (db_.createTableAndSave(true, &problem)) return true;
  tellDescriptorProblem(problem);
  return false;
}

// Disconnects first, so that this connection no longer uses the source or its file when they are
// removed. The marks are cleared at the end, and a second call removes nothing.
void CreationGuide::undo() {
  db_.connection().disconnect();
  if (madeSource_) OdbcInstaller::removeDataSource(source_.name);
  std::error_code ec;
  // The error code keeps a failed removal from throwing.
  if (!madeFile_.empty()) fs::remove(madeFile_, ec);
  madeSource_ = false;
  madeFile_.clear();
}

// ------------------------------------------------------------------ step 2

TableNameDialog::TableNameDialog(QWidget* parent, dbConnection& connection, const SQLDataSourceName& source,
                                 const zString& startName)
    : fw::Dialog(parent, ids::dlg::kGuideTableName), connection_(connection), source_(source), name_(startName) {
  std::vector<std::string> tables;
  connection_.listTables(tables, source_);
  if (auto* list = controlAs<QListWidget>(tableCtl::kTables)) {
    for (const std::string& table : tables) list->addItem(fw::toQt(table));
    // Choosing a listed table copies its name into the edit as a starting point; it must still be
    // changed, because acceptable refuses a name that exists.
    connect(list, &QListWidget::currentTextChanged, this,
            [this](const QString& text) { fw::setControlText(this, tableCtl::kTableName, fw::fromQt(text)); });
  }
  // A driver that keeps each table in a file of its own takes short file
  // names; any other takes any characters up to its name length.
  zString mask;
  if (connection_.infoShort(SQL_FILE_USAGE) == 1) {
    mask = "[A-Za-z0-9$&#@!%`''''-'(){}_^~](8)";
  } else {
    int64_t longest = connection_.infoShort(SQL_MAX_TABLE_NAME_LEN);
    // A driver that states no length gets the cap of its dialect. A length of 128 gives the mask
    // X(128).
    if (longest <= 0) longest = OdbcDialect::forDbmsName(connection_.dbmsName()).tableNameCap();
    mask = "X(" + std::to_string(longest) + ")";
  }
  bindText(tableCtl::kTableName, &name_, mask);
}

bool TableNameDialog::ask() { return run() == 1; }

// The name itself is tested first, and the database is asked only about one that passes. catalog_
// changes only when the name is accepted.
bool TableNameDialog::acceptable() {
  // Quotes, semicolons and control characters have no place in a name
  // that other programs of the site must be able to write too.
  const bool oddCharacter = std::any_of(name_.begin(), name_.end(), [](char c) {
    // As a signed char, the bytes of an accented UTF-8 letter would be negative and count as
    // control characters.
    const auto byte = static_cast<unsigned char>(c);
    return c == '"' || c == ';' || byte < 0x20 || byte == 0x7F;
  });
  if (oddCharacter) {
    showMessage(kErrorHeader, fillText(fw::loadString(ids::str::kTableNameCharacters), {name_}), 0, MessageStyle::kWarningOk);
    return false;
  }
  // An empty name gets the same message as a reserved word.
  if (name_.empty() || findReservedWord(name_, ids::str::kFirstReservedWord, kReservedWordCount, tableString)) {
    showMessage(kErrorHeader, fillText(fw::loadString(ids::str::kReservedTableName), {name_}), 0, MessageStyle::kWarningOk);
    return false;
  }
  std::string catalog;
  if (connection_.findTable(name_, source_, &catalog) == 1) {
    showMessage(kErrorHeader, fillText(fw::loadString(ids::str::kTableExists), {name_}), 0, MessageStyle::kWarningOk);
    return false;
  }
  catalog_ = catalog;
  return true;
}

void TableNameDialog::onButton(int id) {
  switch (id) {
    case 1:
      if (!checkControls()) return;
      // acceptable reads name_, which holds the typed text only after this call.
      storeControls();
      if (acceptable()) endDialog(1);
      return;
    case 9: HelpLink{ids::help::kChoosingTable}; return;
    default: fw::Dialog::onButton(id);
  }
}

// ------------------------------------------------------------------ step 3

GuideFieldsDialog::GuideFieldsDialog(QWidget* parent, const BadgeDescriptor& descriptor, BadgeTable& table,
                                     dbConnection& connection)
    : fw::Dialog(parent, ids::dlg::kGuideFields),
      descriptor_(descriptor),
      table_(table),
      sizes_(FieldColumnSizes::of(connection)) {
  const QString caption = windowTitle();
  // Cuts the caption before its first hyphen, keeping a space in front of it; a caption without
  // one stays whole.
  setWindowTitle(caption.left(caption.indexOf('-') < 0 ? caption.size() : caption.indexOf('-')));
  if (auto* compression = controlAs<QComboBox>(fieldsCtl::kCompression)) {
    for (int id : kCompressionTexts) compression->addItem(fw::toQt(fw::loadString(id)));
    // Row 3 is PNG, the last of the four texts.
    compression->setCurrentIndex(3);
  }
  if (auto* main = controlAs<QComboBox>(fieldsCtl::kMainTemplate))
    connect(main, &QComboBox::currentIndexChanged, this, [this] { fillAdditionalTemplates(); });
  table_.resetState();
  // The space taken before any field is listed; addField and deleteField adjust it from here on.
  spaceUsed_ = table_.computeRecordSize();
  showSpace();
  updateButtons();
}

bool GuideFieldsDialog::ask() {
  // The template boxes are filled by this question, so it comes before the form is shown, and
  // cancelling it cancels the step.
  if (!chooseTemplateFolder()) return false;
  return run() == 1;
}

// The folder is asked for until it holds a template or the user cancels.
bool GuideFieldsDialog::chooseTemplateFolder() {
  Filename folder;
  folder.toDatabaseFolder();
  folder.setNameExt("*.ctm");
  for (;;) {
    DirectorySelectionDialog directory(this, folder, fw::loadString(ids::str::kTemplateFolderInstruction),
                                       fw::loadString(ids::str::kTemplateFolderCaption),
                                       fw::loadString(ids::str::kTemplateFolderBrowse));
    if (!directory.ask()) return false;
    const std::vector<zString> names = matchingFileNames(folder);
    // A folder without templates brings the same question up again.
    if (names.empty()) continue;
    folder_ = folder.folder(true);
    if (auto* main = controlAs<QComboBox>(fieldsCtl::kMainTemplate)) {
      main->clear();
      for (const zString& name : names) main->addItem(fw::toQt(name));
      main->setCurrentIndex(0);
    }
    // The first row added to the empty box becomes current and fires the signal while the other
    // rows are still missing, so the second list is built again from the full box.
    fillAdditionalTemplates();
    return true;
  }
}

// Lists every template but the main one, so that none is picked for both. Choosing another main
// template builds the list anew and drops the selections made in it.
void GuideFieldsDialog::fillAdditionalTemplates() {
  auto* main = controlAs<QComboBox>(fieldsCtl::kMainTemplate);
  auto* list = controlAs<QListWidget>(fieldsCtl::kMoreTemplates);
  if (!main || !list) return;
  list->clear();
  for (int i = 0; i < main->count(); ++i)
    if (i != main->currentIndex()) list->addItem(main->itemText(i));
}

// The rows of the list are the record of the fields so far; the methods parse these texts again
// instead of keeping a second copy.
std::vector<zString> GuideFieldsDialog::fieldLines() const {
  std::vector<zString> lines;
  if (auto* list = controlAs<QListWidget>(fieldsCtl::kFields))
    for (int i = 0; i < list->count(); ++i) lines.push_back(fw::fromQt(list->item(i)->text()));
  return lines;
}

void GuideFieldsDialog::error(int stringId, int helpId) {
  showMessage(kErrorHeader, fw::loadString(stringId), helpId, MessageStyle::kQuestionOk);
}

void GuideFieldsDialog::addField() {
  AddFieldDialog::Limits limits;
  const DriverLimits& driver = table_.limits();
  limits.maxNameLength = driver.maxColumnNameLength > 0 ? driver.maxColumnNameLength : 64;
  // The tighter of two bounds: with 255 for a literal and 180 left in the record, a text may have
  // 180 characters.
  limits.maxTextLength = std::min(driver.maxLiteralLength > 0 ? driver.maxLiteralLength : 255, spaceLimit() - spaceUsed_);
  limits.dateLength = sizes_.date;
  limits.timeLength = sizes_.time;
  limits.timestampLength = sizes_.timestamp;
  AddFieldDialog dialog(this, limits);
  if (!dialog.ask()) return;
  const FieldSpecText line = FieldSpecText::build(dialog.definition());
  const zString name = line.name();
  bool taken = false;
  for (const zString& other : fieldLines()) taken = taken || odbcSameName(FieldSpecText(other).name(), name);
  // A special column blocks both its name and its label.
  for (const SpecialColumn& column : descriptor_.specialColumns())
    taken = taken || odbcSameName(column.name, name) || odbcSameName(column.label, name);
  if (taken) return error(ids::str::kFieldNameTaken, ids::help::kDatabaseNames);
  // Aliases are optional, so only one that was given is compared with the others.
  const zString alias = line.alias();
  if (!alias.empty())
    for (const zString& other : fieldLines())
      if (odbcSameName(FieldSpecText(other).alias(), alias))
        return error(ids::str::kDuplicateAlias, ids::help::kDuplicateAlias);
  // The form holds just plain text to the limit; numbers, counters and dates take what recordSpace
  // works out, so the finished line is measured as well.
  const int32_t space = line.recordSpace(sizes_);
  if (space > limits.maxTextLength) return error(ids::str::kNoRoomForField, ids::help::kRecordTooLong);
  if (auto* list = controlAs<QListWidget>(fieldsCtl::kFields)) {
    list->addItem(fw::toQt(line.text()));
    list->setCurrentRow(list->count() - 1);
  }
  spaceUsed_ += space;
}

void GuideFieldsDialog::deleteField() {
  auto* list = controlAs<QListWidget>(fieldsCtl::kFields);
  if (!list || list->currentRow() < 0) return;
  const int row = list->currentRow();
  // Measured from the same text and sizes as when the field was added, so the same amount is given
  // back. It has to be read before the item is deleted.
  spaceUsed_ -= FieldSpecText(fw::fromQt(list->item(row)->text())).recordSpace(sizes_);
  // takeItem gives up the list's ownership, so the item must be deleted here.
  delete list->takeItem(row);
  // Selects the row that moved up, or the new last one: after row 4 of 0 to 4 is deleted, row 3.
  if (list->count() > 0) list->setCurrentRow(std::min(row, list->count() - 1));
}

void GuideFieldsDialog::showSpace() {
  fw::setControlText(this, fieldsCtl::kSpace, std::to_string(spaceLimit() - spaceUsed_));
}

void GuideFieldsDialog::updateButtons() {
  auto* list = controlAs<QListWidget>(fieldsCtl::kFields);
  const int count = list ? list->count() : 0;
  if (QWidget* w = control(fieldsCtl::kDeleteField)) w->setEnabled(count > 0);
  if (QWidget* w = control(fieldsCtl::kNext)) w->setEnabled(count > 0);
  const int32_t fieldLimit = table_.limits().userFieldLimit;
  // A field limit of 0 stands for none known, and then only the space decides.
  const bool full = (fieldLimit > 0 && count >= fieldLimit) || spaceUsed_ >= spaceLimit();
  if (QWidget* w = control(fieldsCtl::kAddField)) w->setEnabled(!full);
}

void GuideFieldsDialog::onButton(int id) {
  switch (id) {
    case fieldsCtl::kAddField: addField(); break;
    case fieldsCtl::kDeleteField: deleteField(); break;
    case fieldsCtl::kNext: {
      auto* compression = controlAs<QComboBox>(fieldsCtl::kCompression);
      // The choices are copied into members here because fillDescriptor reads them from there
      // after the dialog has ended.
      compression_ = compression ? compression->currentIndex() : 0;
      // The list leaves out the fractal type, number 3.
      if (compression_ > 2) ++compression_;
      auto* main = controlAs<QComboBox>(fieldsCtl::kMainTemplate);
      mainTemplate_ = main ? fw::fromQt(main->currentText()) : zString();
      additional_.clear();
      if (auto* list = controlAs<QListWidget>(fieldsCtl::kMoreTemplates))
        for (int i = 0; i < list->count(); ++i)
          if (list->item(i)->isSelected()) additional_.push_back(fw::fromQt(list->item(i)->text()));
      endDialog(1);
      return;
    }
    case 2:
      // Any answer but yes leaves the form open with its fields as they were.
      if (showMessage(kWarningHeader, fw::loadString(ids::str::kDiscardNewDatabase), ids::help::kDiscardingNewDatabase,
                      MessageStyle::kWarningYesNo) == IDYES)
        endDialog(2);
      return;
    case 9: HelpLink{ids::help::kCreationGuide}; return;
    default: fw::Dialog::onButton(id);
  }
  // Reached after a field was added or deleted, and after buttons left to the base class; the
  // other cases return before it.
  showSpace();
  updateButtons();
}

void GuideFieldsDialog::fillDescriptor(BadgeDescriptor& descriptor) const {
  std::vector<FieldSpecText> kept;
  for (const zString& line : fieldLines())
    if (!FieldSpecText(line).isLeftOut()) kept.emplace_back(line);
  // Works on a copy, so that what else the structure holds is handed back unchanged and only its
  // list of fields is replaced.
  dbStruct fields = descriptor.fields();
  fields.fields.clear();
  fields.resize(static_cast<int32_t>(kept.size()));
  for (std::size_t i = 0; i < kept.size(); ++i) fields.fields[i] = kept[i].definition(sizes_);
  descriptor.setFields(fields);
  descriptor.setPhotoExtension({});
  descriptor.setCompressionType(compression_);
  // The main template takes index 0 and the additional ones follow from 1, so two of them take 1
  // and 2.
  descriptor.setDesignName(folder_ + mainTemplate_, 0);
  for (std::size_t i = 0; i < additional_.size(); ++i)
    descriptor.setDesignName(folder_ + additional_[i], static_cast<int32_t>(i + 1));
}
