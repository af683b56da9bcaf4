// Printing through a real CUPS queue: the test starts its own cupsd on a
// private socket and configuration folder, with a queue whose backend writes
// each job to a file, prints two badges from the Badge Printing dialog and
// checks the job and its pages.
#include "windows/print/PrintDialog.h"
#include "windows/print/PrintRun.h"

#include "platform/framework/Printers.h"
#include "platform/framework/Responder.h"
#include "tests/platform/framework/display/GuiTestApp.h"
#include "tests/print/PrintTestDatabase.h"
#include "tests/support/PdfPages.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr const char* kQueue = "BadgeQueue";

// A cupsd of the test's own, stopped by the destructor.
class PrivateCups {
 public:
  // Builds a complete server tree under one root, writes both configuration files, then starts the
  // daemon on it. The folders must exist first, because the configuration names them and the
  // socket is created in the root.
  explicit PrivateCups(const TempDir& dir) : root_(dir.file("cups")) {
    for (const char* sub : {"conf", "spool", "cache", "state", "tmp", "log", "out", "bin/backend"})
      fs::create_directories(fs::path(root_) / sub);
    // cupsd may run the backend under another account than the test's, and that account has to
    // create the job files here.
    fs::permissions(root_ + "/out", fs::perms::all);
    fs::permissions(root_ + "/tmp", fs::perms::all);
    // That account also needs search permission on every folder above the root. For /tmp/x/cups
    // the loop visits /tmp/x/cups, /tmp/x and /tmp. The call throws if this process may not change
    // one of them.
    for (std::string parent = root_; parent != "/" && parent.size() > 1;
         parent = fs::path(parent).parent_path().string())
      fs::permissions(parent, fs::perms::others_exec, fs::perm_options::add);
    // ServerBin below points at this tree, so cupsd looks for its helper programs here. The
    // backend folder is not linked and holds only the test's own backend.
    for (const char* shared : {"daemon", "notifier"}) fs::create_symlink(fs::path("/usr/lib/cups") / shared,
                                                                        fs::path(root_) / "bin" / shared);
    // CUPS calls a backend without arguments to list devices, which the script answers with
    // nothing. For a job, argument 5 holds the options and argument 6 a file name; without the
    // latter the data comes on standard input. The options are written before the output, so once
    // the output exists the options file is complete.
    std::ofstream(root_ + "/bin/backend/tofile")
        << "#!/bin/sh\n"
           "# Writes the job to the file its device URI names.\n"
           "[ $# -eq 0 ] && exit 0\n"
           "umask 022\n"
           "out=\"${DEVICE_URI#tofile:}\"\n"
           "printf '%s\\n' \"$5\" > \"$out.options\"\n"
           "if [ -n \"$6\" ]; then cat \"$6\" > \"$out\"; else cat > \"$out\"; fi\n";
    // cupsd runs a backend as root when group and others have no access to it. Mode 0755 makes it
    // use an unprivileged account instead.
    fs::permissions(root_ + "/bin/backend/tofile", fs::perms::owner_all | fs::perms::group_read |
                                                       fs::perms::group_exec | fs::perms::others_read |
                                                       fs::perms::others_exec);
    // The only Listen line is the private socket, so no network port is opened. The policy asks
    // for no authentication, which lets lpadmin add queues without a password.
    std::ofstream(root_ + "/conf/cupsd.conf") << "Listen " << socket() << "\n"
                                              << "LogLevel warn\nWebInterface No\nBrowsing No\n"
                                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                                 "  </Limit>\n</Policy>\n";
    std::ofstream(root_ + "/conf/cups-files.conf")
        << "ServerRoot " << root_ << "/conf\nRequestRoot " << root_ << "/spool\nCacheDir " << root_
        << "/cache\nStateDir " << root_ << "/state\nTempDir " << root_ << "/tmp\nAccessLog " << root_
        << "/log/access_log\nErrorLog " << root_ << "/log/error_log\nPageLog " << root_
        << "/log/page_log\nServerBin " << root_ << "/bin\nDataDir /usr/share/cups\nSystemGroup root\n";
    // Both the CUPS library in this process and the client commands started later read this
    // variable. Without it they would talk to the machine's own print server.
    env_.set("CUPS_SERVER", socket().c_str());
    // The option -f keeps cupsd in the foreground. Otherwise it would detach, and daemon_ could
    // neither watch nor stop it.
    daemon_.start("/usr/sbin/cupsd",
                  {"-f", "-c", QString::fromStdString(root_ + "/conf/cupsd.conf"), "-s",
                   QString::fromStdString(root_ + "/conf/cups-files.conf")});
    started_ = daemon_.waitForStarted(10000);
    // A started process is not yet a listening one, so this waits for the socket, at most 100
    // times 50 ms, or 5 seconds. If it never appears, running() answers false.
    for (int i = 0; started_ && i < 100 && !fs::exists(socket()); ++i) QThread::msleep(50);
  }
  ~PrivateCups() {
    // cupsd gets 10 seconds to end in good order before it is killed. The body runs before any
    // member is destroyed, so CUPS_SERVER is still set while the daemon stops.
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.terminate();
      if (!daemon_.waitForFinished(10000)) daemon_.kill();
    }
  }

  bool running() const { return started_ && fs::exists(socket()); }
  std::string socket() const { return root_ + "/cups.sock"; }
  // This path also goes into the queue's device URI, so the backend writes exactly where the tests
  // read. The options land beside it with .options appended.
  std::string output(const std::string& name = "job") const { return root_ + "/out/" + name + ".out"; }
  // The options the queue handed its backend with the last job.
  std::string jobOptions(const std::string& name) const {
    // A missing file leaves the line empty, which the caller sees as a job without options.
    std::ifstream in(output(name) + ".options");
    std::string line;
    std::getline(in, line);
    return line;
  }

  // Runs a CUPS client command against this daemon; answers its output.
  std::string run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) const {
    // The child inherits this process's environment, CUPS_SERVER included. Error output is
    // appended to normal output so that a failed assertion can show the command's own explanation.
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    if (exitCode) *exitCode = p.exitCode();
    return (p.readAllStandardOutput() + p.readAllStandardError()).toStdString();
  }

 private:
  // root_ is initialised first because the paths used by the constructor are built from it.
  std::string root_;
  ScopedEnv env_;
  QProcess daemon_;
  bool started_ = false;
};

// Prints the selection on `queue` from the Badge Printing dialog, the
// queue's default layout, one badge per page; answers the events logged
// once the run has ended.
std::vector<int> printFromTheDialog(PrintTestDatabase& data, fw::ScriptedResponder& responder,
                                    const std::string& queue) {
  // The script is registered before the run starts, as startBadgePrinting opens the dialog and
  // drives it to its end before returning. The printer named by choose() further down answers the
  // setup button pressed here.
  responder.drive([queue](fw::Dialog& d) {
    auto& dialog = dynamic_cast<PrintDialog&>(d);
    fw::pressButton(dialog.page(0), 111);  // Printer Setup: the queue
    EXPECT_EQ(dialog.printer().deviceName(), queue);
    fw::pressButton(dialog.page(1), 117);  // the default layout of the queue's page
    fw::pressButton(dialog.page(0), 106);
    // Controls 105 and 109 hold the rows and columns. One by one puts a single badge on a page,
    // which is why two badges must give two pages.
    fw::setControlText(dialog.page(1), 105, "1");
    fw::setControlText(dialog.page(1), 109, "1");
    fw::pressButton(&dialog, PrintDialog::kPrint);
  });
  responder.choose(zString(queue));
  std::vector<int> logged;
  bool running = false;
  PrintCommandHooks hooks;
  hooks.log = [&](int event) { logged.push_back(event); };
  // The job goes on after startBadgePrinting has returned, and this hook tells when it begins and
  // ends. The event loop below has to run for that, with a limit of 60 seconds.
  hooks.jobRunning = [&](bool on) { running = on; };
  const bool started = startBadgePrinting(nullptr, data.designSize(), data.db.descriptor(), data.db.table(), data.db.merge(), hooks);
  // What was asked or shown is reported only when the run did not start, as it then names the
  // obstacle.
  for (const auto& a : responder.asked())
    if (!started) ADD_FAILURE() << a.kind << " " << a.header << " / " << a.message;
  EXPECT_TRUE(started);
  QElapsedTimer clock;
  clock.start();
  while (running && clock.elapsed() < 60000) QCoreApplication::processEvents();
  EXPECT_FALSE(running);
  return logged;
}

// Waits until the spooler has finished job `job` of `queue` (it does so on
// its own time) and the backend wrote `output`; answers lpstat's list.
std::string waitForCompletedJob(const PrivateCups& cups, const std::string& queue, int job,
                                const std::string& output) {
  // CUPS names a job by queue and number: job 1 of BadgeQueue is BadgeQueue-1.
  const std::string id = queue + "-" + std::to_string(job);
  std::string completed;
  QElapsedTimer clock;
  for (clock.start(); clock.elapsed() < 30000; QThread::msleep(100)) {
    completed = cups.run("lpstat", {"-W", "completed", "-o", QString::fromStdString(queue)});
    // Both conditions are needed, as the list and the file are separate signs of completion. After
    // 30 seconds the last list is returned anyway, and the caller's check fails with that text.
    if (completed.find(id) != std::string::npos && fs::exists(output)) break;
  }
  return completed;
}

// A badge database and a private cupsd without queues.
class CupsQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so cups is never used while null.
    if (!fs::exists("/usr/sbin/cupsd")) GTEST_SKIP() << "cupsd is not installed (package cups-daemon)";
    cups = std::make_unique<PrivateCups>(data.dir);
    ASSERT_TRUE(cups->running());
  }

  // The daemon's tree lies inside data.dir. Members are destroyed in reverse order, so the daemon
  // stops before the folder that holds its files goes away.
  PrintTestDatabase data;
  std::unique_ptr<PrivateCups> cups;
};

TEST_F(CupsQueue, TwoBadgesFromTheDialogReachTheQueueAsTwoPages) {
  const PrivateCups& cups = *this->cups;
  int status = -1;
  // The scheme before the colon selects the backend script, and the rest is the file it writes.
  // After -p, the option -E enables the queue and makes it accept jobs; a queue without it would
  // hold them.
  const std::string added =
      cups.run("lpadmin", {"-p", kQueue, "-E", "-v", QString::fromStdString("tofile:" + cups.output())}, &status);
  ASSERT_EQ(status, 0) << added;
  const auto names = fw::printerNames();
  ASSERT_NE(std::find(names.begin(), names.end(), kQueue), names.end());
  // The built-in PDF printer stays at the head of the list even when a real queue exists.
  EXPECT_EQ(names.front(), kPdfPrinterName);

  data.create(2);
  fw::ScriptedResponder responder;
  EXPECT_EQ(printFromTheDialog(data, responder, kQueue), (std::vector<int>{45, 48}));

  // Every test starts a fresh daemon with an empty spool, so its first job has number 1.
  const std::string completed = waitForCompletedJob(cups, kQueue, 1, cups.output());
  EXPECT_NE(completed.find(std::string(kQueue) + "-1"), std::string::npos) << completed;
  EXPECT_EQ(pdfPageCount(cups.output()), 2);
  // Printing must leave the badge rows as they were.
  EXPECT_EQ(data.changedRows(), 0);
}

// A driver that offers colour and grey and starts in grey, as office
// drivers often do. Its filter passes the PDF on unchanged.
constexpr const char* kGreyFirstDriver =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"BADGE.PPD\"\n*Manufacturer: \"Test\"\n*Product: \"(Badge)\"\n"
    "*ModelName: \"Badge Colour\"\n*ShortNickName: \"Badge Colour\"\n*NickName: \"Badge Colour\"\n"
    "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: True\n*DefaultColorSpace: RGB\n"
    "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
    "*cupsFilter2: \"application/pdf application/vnd.cups-pdf 0 -\"\n"
    "*OpenUI *PageSize: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: Letter\n"
    "*PageSize Letter: \"\"\n*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: Letter\n"
    "*PageRegion Letter: \"\"\n*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: Letter\n*ImageableArea Letter: \"18 36 594 756\"\n"
    "*DefaultPaperDimension: Letter\n*PaperDimension Letter: \"612 792\"\n"
    "*OpenUI *ColorModel/Color Mode: PickOne\n*OrderDependency: 10 AnySetup *ColorModel\n"
    "*DefaultColorModel: Gray\n*ColorModel Gray/Grayscale: \"\"\n*ColorModel RGB/Color: \"\"\n"
    "*CloseUI: *ColorModel\n";

// A layout typed for the PDF printer's tabloid page is fitted to the page of
// the queue chosen next (A4 without a driver): Print then asks nothing.
TEST_F(CupsQueue, AnotherPrinterFitsTheLayoutToItsPage) {
  const PrivateCups& cups = *this->cups;
  int status = -1;
  const std::string added =
      cups.run("lpadmin", {"-p", kQueue, "-E", "-v", QString::fromStdString("tofile:" + cups.output())}, &status);
  ASSERT_EQ(status, 0) << added;
  data.create(1);
  fw::ScriptedResponder responder;
  PrintDialogOptions options;
  // The dialog starts on the PDF printer with an 11 by 17 inch page, larger than the queue's, so
  // the change of printer has to shrink the layout.
  options.pdfPrinter.pageWidthInches = 11;
  options.pdfPrinter.pageHeightInches = 17;
  PrintDialog dialog(nullptr, data.db.descriptor(), data.db.table(), data.designSize(), options);
  dialog.showControls();
  ASSERT_EQ(dialog.printer().deviceName(), kPdfPrinterName);
  // Taken before the switch, as the layout is changed in place.
  const int32_t tabloidBadges = dialog.layout().rows * dialog.layout().columns;
  // Typed: the rows and columns stay as they are while the page does.
  fw::setControlText(dialog.page(1), 105, zString(std::to_string(dialog.layout().rows)));
  fw::setControlText(dialog.page(1), 109, zString(std::to_string(dialog.layout().columns)));
  // The answer is queued before the button is pressed, because the press asks for the printer at
  // once.
  responder.choose(zString(kQueue));
  fw::pressButton(dialog.page(0), 111);
  ASSERT_EQ(dialog.printer().deviceName(), kQueue);
  // Guards the premise: if the page had not become shorter, a smaller badge count would prove
  // nothing about fitting.
  ASSERT_LT(dialog.printerPage().physicalHeight, 15000);
  // Fewer badges must fit on the smaller page, yet at least one row remains, and the left margin
  // may not fall below the printer's own offset.
  EXPECT_LT(dialog.layout().rows * dialog.layout().columns, tabloidBadges);
  EXPECT_GE(dialog.layout().rows, 1);
  EXPECT_GE(dialog.layout().leftMargin, dialog.geometry().offsetX);
  fw::pressButton(&dialog, PrintDialog::kPrint);  // no question: the layout fits
  EXPECT_TRUE(dialog.accepted());
  // Any message shown along the way fails the test with its text.
  for (const auto& m : responder.messages()) ADD_FAILURE() << m.header << " / " << m.message;
}

// Pixels of the image clearly red (the badge's background).
int redPixels(const QImage& page) {
  int count = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QRgb p = page.pixel(x, y);
      // Grey has equal channels, so it can never be above 150 in red and below 80 in the others.
      // The badge's 200, 0, 0 passes; white fails on green and blue.
      if (qRed(p) > 150 && qGreen(p) < 80 && qBlue(p) < 80) ++count;
    }
  return count;
}

TEST_F(CupsQueue, AColourBadgeReachesEveryQueueInColour) {
  const PrivateCups& cups = *this->cups;
  const std::string driver = data.dir.file("grey-first.ppd");
  std::ofstream(driver) << kGreyFirstDriver;
  struct Queue {
    const char* name;
    bool withDriver;
    std::vector<std::string> options;  // what the job must ask for
  };
  // The queue without a driver only has to produce a red page. The one that starts in grey must
  // also receive the request for colour in both spellings, the general one and the driver's own
  // option.
  const Queue queues[] = {
      {"PlainQueue", false, {}},
      {"GreyFirstQueue", true, {"print-color-mode=color", "ColorModel=RGB"}},
  };
  data.create(1);
  // Strong enough to pass redPixels if printed in colour, and never if turned to grey.
  data.db.descriptor().designByIndex(0)->front->backgroundColour = {200, 0, 0, 0};
  for (const Queue& queue : queues) {
    SCOPED_TRACE(queue.name);
    // Each queue writes to a file named after itself, so the second pass cannot be satisfied by
    // the first one's output.
    QStringList arguments{"-p", queue.name, "-E", "-v", QString::fromStdString("tofile:" + cups.output(queue.name))};
    if (queue.withDriver) arguments << "-P" << QString::fromStdString(driver);
    int status = -1;
    const std::string added = cups.run("lpadmin", arguments, &status);
    ASSERT_EQ(status, 0) << added;

    // A fresh responder for each queue, so that no leftover answer or script carries over.
    fw::ScriptedResponder responder;
    EXPECT_EQ(printFromTheDialog(data, responder, queue.name), (std::vector<int>{45, 48}));
    // Job numbers run across the whole daemon, not per queue: the second queue's first job is
    // GreyFirstQueue-2.
    const std::string completed = waitForCompletedJob(cups, queue.name, queue.withDriver ? 2 : 1,
                                                      cups.output(queue.name));
    ASSERT_TRUE(fs::exists(cups.output(queue.name))) << completed;
    const QImage page = pdfPageImage(cups.output(queue.name), 1, 50, data.dir.file(queue.name));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(redPixels(page), 1000) << "the badge's red background is printed in colour";
    // Spaces around the list and around each wanted option make the search match whole words, the
    // first and last included. ColorModel=RGB would not be found in ColorModel=RGBW.
    const std::string options = " " + cups.jobOptions(queue.name) + " ";
    for (const std::string& wanted : queue.options)
      EXPECT_NE(options.find(" " + wanted + " "), std::string::npos) << options;
  }
}

}  // namespace
