// The main road at size: a badge database of 100,000 records on SQLite
// opened through the program's Open to the first badge drawn in the view,
// and Next to the following badge drawn; beside a reference in the same
// run: the plain unixODBC fetch of the same columns of one row, its photo
// decoded, and the same badge painted with plain QPainter calls (texts,
// the bars the view drew, the photo); it counts what it loaded.
#include "app/DatabaseCommands.h"
#include "app/LockFile.h"
#include "app/MainFrame.h"
#include "app/ProgramWiring.h"
#include "app/Settings.h"
#include "database/dbData.h"
#include "windows/view/dbView.h"
#include "platform/framework/Responder.h"
#include "platform/framework/display/Display.h"
#include "windows/print/BadgePagePane.h"
#include "tests/database/OdbcTestSources.h"
#include "tools/demo/DemoDatabase.h"
#include "tests/support/BenchApp.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

constexpr int kRecords = 100000;

[[noreturn]] void fail(const std::string& what) {
  std::cerr << what << "\n";
  std::exit(1);
}

// The database, made once: six demonstration badges with photos, then the
// rest of the rows in one statement, their photos taken in turn from the six.
class BenchDatabase {
 public:
  static BenchDatabase& instance() {
    static BenchDatabase& data = keptForRun(new BenchDatabase);
    return data;
  }
  const OdbcTestSources& sources() const { return sources_; }
  std::string descriptor() const { return sources_.dir().file("Bench Badges.idc"); }
  std::string dataFolder() const { return sources_.dir().file("data") + "/"; }

 private:
  BenchDatabase() {
    benchApp();
    if (std::string error = sources_.start(); !error.empty()) fail(error);
    DemoDatabase demo;
    demo.descriptorPath = descriptor();
    demo.dataSource = sources_.source(TestDriver::kSqlite);
    demo.records = demo.photos = 6;
    if (std::string error = makeDemoDatabase(demo); !error.empty()) fail(error);
    const std::string sql =
        "INSERT INTO \"Badges\" WITH RECURSIVE n(i) AS (SELECT 7 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kRecords) +
        ") SELECT i, printf('MQ%05d', (i - 1) % 6 + 1), 0, '', 'First' || i, 'Last' || (i % 997),"
        " printf('MQ%05d', i), 'Engineering' FROM n";
    if (std::string error = runSql(demo.dataSource, sql); !error.empty()) fail(error);
    std::filesystem::create_directories(dataFolder());
    setIniPath(dataFolder() + "vellacard.INI");
    lockFile().setPathFromModule("/opt/marquellinor/vellacard", dataFolder());
  }
  OdbcTestSources sources_;
};

std::unique_ptr<MainFrame> programFrame() {
  BenchDatabase& data = BenchDatabase::instance();
  StartOptions options;
  options.programFile = "/opt/marquellinor/vellacard";
  options.programFolder = options.dataFolder = data.dataFolder();
  options.versionText = "0.1.0";
  return buildProgramFrame(options);
}

// Draws the view's badge now, as the screen would.
BadgePagePane& drawnBadge(MainFrame& frame) {
  dbView* view = databaseViewOf(frame);
  if (!view || !view->pane()) fail("no view");
  view->pane()->repaint();
  return *view->pane();
}

void BM_OpenToFirstBadge(benchmark::State& state) {
  fw::ScriptedResponder quiet;
  std::unique_ptr<MainFrame> frame = programFrame();
  const zString path = BenchDatabase::instance().descriptor();
  for (auto _ : state) {
    frame->openDatabase(&path);
    benchmark::DoNotOptimize(drawnBadge(*frame).windowDisplay().image().constBits());
    state.PauseTiming();
    if (frame->database().table().selectionCount() != kRecords) fail("not all records selected");
    frame->dispatchCommand(109);
    state.ResumeTiming();
  }
}

void BM_NextBadge(benchmark::State& state) {
  fw::ScriptedResponder quiet;
  std::unique_ptr<MainFrame> frame = programFrame();
  const zString path = BenchDatabase::instance().descriptor();
  frame->openDatabase(&path);
  for (auto _ : state) {
    frame->dispatchCommand(162);
    benchmark::DoNotOptimize(drawnBadge(*frame).windowDisplay().image().constBits());
    if (frame->database().table().currentRecord() == kRecords) {
      state.PauseTiming();
      frame->dispatchCommand(160);
      state.ResumeTiming();
    }
  }
}

// The plain C API on the statement the view's selection ran, one row a step.
class PlainCursor {
 public:
  PlainCursor(const std::string& connectionText, const std::string& select, int columns) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    std::string text = connectionText;
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0,
                                        nullptr, SQL_DRIVER_NOPROMPT)))
      fail("plain connect failed");
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_);
    values_.resize(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c)
      SQLBindCol(stmt_, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR, values_[static_cast<std::size_t>(c)].text, 256,
                 &values_[static_cast<std::size_t>(c)].length);
    select_ = select;
    run();
  }
  ~PlainCursor() {
    SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  void run() {
    SQLFreeStmt(stmt_, SQL_CLOSE);
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(select_.data()), SQL_NTS)))
      fail("plain select failed");
  }
  // The next row (from the first again after the last).
  void next() {
    if (SQL_SUCCEEDED(SQLFetch(stmt_))) return;
    run();
    if (!SQL_SUCCEEDED(SQLFetch(stmt_))) fail("plain fetch failed");
  }
  const char* value(int column) const { return values_[static_cast<std::size_t>(column)].text; }

 private:
  struct Value {
    char text[256];
    SQLLEN length;
  };
  SQLHENV env_;
  SQLHDBC dbc_;
  SQLHSTMT stmt_;
  std::string select_;
  std::vector<Value> values_;
};

void BM_ReferenceNextBadge(benchmark::State& state) {
  fw::ScriptedResponder quiet;
  // The badge the view draws, once, for its size and bars.
  std::unique_ptr<MainFrame> frame = programFrame();
  const zString path = BenchDatabase::instance().descriptor();
  frame->openDatabase(&path);
  BadgePagePane& pane = drawnBadge(*frame);
  const QImage drawn = pane.windowDisplay().image().copy();
  dbData& db = frame->database();
  // Every column the view reads, in the view's order: the selection's own
  // statement may hold the keys alone, and the view reads each row by key.
  const std::string orderBy = db.table().orderByText();
  const std::string select = "SELECT " + db.table().columnList() + " FROM " +
                             db.connection().quoteIdentifier(db.descriptor().location().table) +
                             (orderBy.empty() ? std::string() : " ORDER BY " + orderBy);
  const std::string connection = dbConnection::connectionText(db.descriptor().location().dataSource);
  const int columns = static_cast<int>(db.table().bindings().size());
  const std::string photos = std::string(db.descriptor().photoFolder().folder());
  const double dpi = pane.windowDisplay().pixelsPerInchX();
  frame.reset();

  auto device = [dpi](int l, int t, int r, int b) {
    return QRect(static_cast<int>(l * dpi / 100), static_cast<int>(t * dpi / 100), static_cast<int>((r - l) * dpi / 100),
                 static_cast<int>((b - t) * dpi / 100));
  };
  const QRect photoRect = device(15, 20, 115, 150), code = device(125, 132, 328, 198);
  std::vector<QRect> bars;
  const int row = code.center().y();
  for (int x = code.left(); x <= code.right() && x < drawn.width();) {
    if (qGray(drawn.pixel(x, row)) >= 128) {
      ++x;
      continue;
    }
    int end = x;
    while (end <= code.right() && qGray(drawn.pixel(end, row)) < 128) ++end;
    bars.emplace_back(x, code.top(), end - x, code.height());
    x = end;
  }
  QImage target(drawn.size(), QImage::Format_RGB32);
  QFont name("Liberation Sans"), plain("Liberation Sans");
  name.setPointSize(14);
  name.setBold(true);
  plain.setPointSize(10);
  PlainCursor cursor(connection, select, columns);
  int64_t photosLoaded = 0, textsLoaded = 0;
  for (auto _ : state) {
    // Columns: key, photo, template, changed, first, last, number, department.
    cursor.next();
    const std::string photo = cursor.value(1);
    const std::string first = std::string(cursor.value(4)) + " " + cursor.value(5);
    const QImage picture(QString::fromStdString(photos + photo + ".PNG"));
    photosLoaded += picture.isNull() ? 0 : 1;
    textsLoaded += cursor.value(4)[0] != '\0' && cursor.value(5)[0] != '\0' ? 1 : 0;
    QPainter p(&target);
    p.fillRect(target.rect(), QColor(232, 240, 250));
    p.drawImage(photoRect, picture);
    p.setFont(name);
    p.drawText(device(125, 20, 328, 60), Qt::AlignVCenter, QString::fromStdString(first));
    p.setFont(plain);
    p.drawText(device(125, 62, 328, 92), Qt::AlignVCenter, cursor.value(7));
    p.drawText(device(125, 94, 328, 122), Qt::AlignVCenter, QString("No. ") + cursor.value(6));
    for (const QRect& bar : bars) p.fillRect(bar, Qt::black);
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
  // Per step: 1 when every step loaded and drew a photo and the names.
  state.counters["photos"] = benchmark::Counter(static_cast<double>(photosLoaded), benchmark::Counter::kAvgIterations);
  state.counters["texts"] = benchmark::Counter(static_cast<double>(textsLoaded), benchmark::Counter::kAvgIterations);
  if (photosLoaded != state.iterations() || textsLoaded != state.iterations()) fail("the reference drew less than a badge");
}

}  // namespace

BENCHMARK(BM_OpenToFirstBadge)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_NextBadge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceNextBadge)->Unit(benchmark::kMillisecond);
