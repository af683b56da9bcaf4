// The import of delimited text files into a new badge table, on both
// drivers: which lines become records with what values, and which go to the
// reject file, byte for byte.
#include "windows/setup/DelimitedImport.h"
#include "windows/setup/DelimitedReader.h"
#include "tests/database/RecordFixture.h"
#include "platform/win/Regional.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/database/DescriptorSetup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class DelimitedImport : public RecordFixture {
 protected:
  DelimitedImport() {
    // Sorted by the key (the first special column after the eight fields).
    changeFields(db.descriptor(), [&](dbStruct& fields) { fields.sortEntries[0] = 9; });
  }
  // The browse cursor lets go of the table first: SQLite keeps a table
  // that a statement still reads from locked against writers.
  void emptyTable() {
    db.table().selectNone();
    sql("DELETE FROM " + quoted(kTable));
  }
  std::string writeText(const std::string& bytes, const std::string& name = "staff.csv") {
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(none)";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // One text per record in key order: key, first and last name, salary,
  // badge number, hire date, photo, template, changed flag.
  std::vector<std::string> records() {
    std::vector<std::string> out;
    if (db.table().selectAll() != 1) return {"(select failed)"};
    for (int ok = db.table().firstRecord(); ok; ok = db.table().nextRecord()) {
      const dbRecord& r = db.table().record();
      const auto number = [&](int i) {
        if (r.fieldIsNoData(i)) return std::string("-");
        char text[32];
        std::snprintf(text, sizeof text, "%g", r.fieldNumber(i));
        return std::string(text);
      };
      out.push_back(std::to_string(db.table().recordKey()) + "|" + r.fieldText(0) + "|" + r.fieldText(1) + "|" +
                    number(2) + "|" + number(3) + "|" + r.fieldText(4) + "|" + r.photo() + "|" +
                    std::to_string(static_cast<int>(r.templateNumber())) + "|" + r.changed());
    }
    return out;
  }
  ImportSettings settingsFor(const std::string& path) {
    ImportSettings settings;
    settings.file = path;
    return settings;
  }
  std::vector<std::string> shownTexts() {
    std::vector<std::string> texts;
    for (const auto& asked : ui.asked()) texts.push_back(asked.header + " " + asked.secondText);
    return texts;
  }
};

struct ImportCase {
  const char* name;
  std::string text;
  std::vector<std::string> records;
  std::string rejected;
  std::function<void(ImportSettings&)> settings = {};
};

TEST_P(DelimitedImport, LinesBecomeRecordsOrRejects) {
  const std::string wide(40000, 'w');
  const std::vector<ImportCase> cases = {
      {"quoted delimiter", "Ann,\"Lee, Jr\",12.5\n", {"10|Ann|Lee, Jr|12.5|0|||0|X"}, ""},
      {"CRLF, last line without newline",
       "Ann,Lee\r\nBob,Ray",
       {"10|Ann|Lee|-|0|||0|X", "11|Bob|Ray|-|0|||0|X"},
       ""},
      {"numbers",
       "Ann,A, 42 \nBob,B,N/A\nCid,C,.\nDan,D,12abc\nEve,E,\nFay,F,+1e2\n",
       {"10|Ann|A|42|0|||0|X", "12|Cid|C|-|0|||0|X", "14|Eve|E|-|0|||0|X", "15|Fay|F|100|0|||0|X"},
       "Bob,B,N/A\nDan,D,12abc\n"},
      {"text cut to the column's width",
       "Alexandrina,Lee\n",
       {"10|Alexandr|Lee|-|0|||0|X"},
       "",
       [](ImportSettings& s) { s.fields.at(0).width = 8; }},
      {"longer text rejected by the column",
       "Alexandrina,Lee\nBo,Ray\n",
       {"11|Bo|Ray|-|0|||0|X"},
       "Alexandrina,Lee\n",
       [](ImportSettings& s) {
         s.fields.at(0).width = 8;
         s.fields.at(0).rejectIfLonger = 1;
       }},
      {"text longer than its field", "Ann," + wide + "\nBob,Ray\n", {"11|Bob|Ray|-|0|||0|X"}, "Ann," + wide + "\n"},
      {"stray quotes",
       "Ann,\"Lee\nBob,O\"Neil\n\"Cid\"x,Fox\r\n",
       {"11|Bob|O\"Neil|-|0|||0|X", "12|Cid|Fox|-|0|||0|X"},
       "Ann,\"Lee\n"},
      {"title line", "First,Last\nAnn,Lee\n", {"10|Ann|Lee|-|0|||0|X"}, "",
       [](ImportSettings& s) { s.skipFirstLine = true; }},
      {"special columns and skipped column",
       "sub/ann.pcx,ignored,Ann,3,,Lee\n../bob.jpg,x,Bob,0,yes\n",
       {"10|Ann|Lee|-|0||ann.pcx|3|", "11|Bob||-|0||bob.jpg|0|X"},
       "",
       [](ImportSettings& s) {
         s.fields.at(0).role = ImportField::kPhotoFile;
         s.fields.at(1).skip = 1;
         s.fields.at(3).role = ImportField::kTemplateNumber;
         s.fields.at(4).role = ImportField::kChangedFlag;
       }},
      {"dates and a semicolon", "Ann;Lee;;;04/04/2007\n", {"10|Ann|Lee|-|0|2007-04-04||0|X"}, "",
       [](ImportSettings& s) { s.delimiter = ';'; }},
      {"character without a single-byte form",
       "\xE4\xB8\xAD,x\nJos\xC3\xA9,y\n",
       {"11|Jos\xE9|y|-|0|||0|X"},
       "\xE4\xB8\xAD,x\n"},
      {"fields beyond the user fields", "a,b,,,,,,,,extra\n", {"10|a|b|-|0|||0|X"}, ""},
      {"lone CR line ends", "Ann,Lee\rBob,Ray\r", {"10|Ann|Lee|-|0|||0|X", "11|Bob|Ray|-|0|||0|X"}, ""},
      // The database would keep the value only up to the zero byte.
      {"zero byte inside a field", std::string("A\0nn,x\nBob,y\n", 13), {"11|Bob|y|-|0|||0|X"},
       std::string("A\0nn,x\n", 7)},
  };
  createAndBind();
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.name);
    emptyTable();
    const std::string path = writeText(c.text);
    std::filesystem::remove(dir.file("staff.err"));
    ImportSettings settings = settingsFor(path);
    if (c.settings) c.settings(settings);
    ui.clear();
    ImportReport report;
    EXPECT_EQ(importRecords(db.table(), db.descriptor(), settings, true, &report), 0);
    EXPECT_EQ(records(), c.records);
    EXPECT_EQ(readBytes(dir.file("staff.err")), c.rejected.empty() ? "(none)" : c.rejected);
    EXPECT_EQ(report.rejected > 0, !c.rejected.empty());
    EXPECT_EQ(ui.asked().size(), c.rejected.empty() ? 0u : 1u);
  }
}

// A file of 1,000 lines with 3 bad ones: 997 records, the 3 lines in the
// reject file, the progress box, and the warning that names the file.
TEST_P(DelimitedImport, ThousandLinesWithThreeBad) {
  createAndBind();
  std::string text, bad;
  for (int i = 0; i < 1000; ++i) {
    std::string line = "First" + std::to_string(i) + ",Last" + std::to_string(i) + "," + std::to_string(i);
    if (i == 3 || i == 500 || i == 999) {
      line = i == 3 ? "Bad,Salary,N/A" : i == 500 ? "Open,\"quote" : "Long," + std::string(30, 'x');
      bad += line + "\n";
    }
    text += line + "\r\n";
  }
  const std::string path = writeText(text);
  ImportReport report;
  EXPECT_EQ(importRecords(db.table(), db.descriptor(), settingsFor(path), true, &report), 0);
  EXPECT_EQ(report.imported, 997);
  EXPECT_EQ(db.table().selectionCount(), 997);
  EXPECT_EQ(readBytes(dir.file("staff.err")), bad);
  EXPECT_EQ(rows(quoted("Datakey") + " = 11"), 1);
  EXPECT_EQ(rows(quoted("Datakey") + " = 13"), 0) << "the rejected line used its key";

  const auto asked = ui.responder.asked();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front().kind, "modeless");
  EXPECT_EQ(asked.front().header, "Importing records from CSV file .....");
  EXPECT_TRUE(asked.front().closed);
  ASSERT_EQ(ui.asked().size(), 2u);
  EXPECT_EQ(ui.asked()[1].header, "WARNING:");
  EXPECT_EQ(ui.asked()[1].secondText,
            "There were errors importing some lines from the CSV file. Lines not imported have been saved in " +
                dir.file("staff.err") + ".");
  EXPECT_EQ(ui.asked()[1].style, 32);
}

TEST_P(DelimitedImport, ProgressBoxOnlyAboveTenLines) {
  createAndBind();
  for (const auto& [lines, title, box] : {std::tuple{11, true, true}, std::tuple{10, false, false}}) {
    emptyTable();
    std::string text;
    for (int i = 0; i < lines; ++i) text += "N" + std::to_string(i) + "\n";
    ImportSettings settings = settingsFor(writeText(text));
    settings.skipFirstLine = title;
    ui.clear();
    ImportReport report;
    importRecords(db.table(), db.descriptor(), settings, false, &report);
    EXPECT_EQ(report.imported, title ? lines - 1 : lines);
    EXPECT_EQ(ui.asked().size(), box ? 1u : 0u) << lines << " lines";
  }
}

// A counter keeps the file's number and gives its next one only where the
// line holds none; it then goes on after the largest number stored, and
// the descriptor keeps that.
TEST_P(DelimitedImport, CountersKeepTheFileNumbers) {
  changeFields(db.descriptor(), [&](dbStruct& fields) {
    fields.fields[3].counterValue = 100;
    fields.fields[3].counterIncrement = 5;
  });
  createAndBind();
  const std::string path =
      writeText("Ann,A,,1001\nBob,B,\nCid,C,,abc\nDan,D,,1050\nFay,F,,7\nGus,G,,12.5\nEve,E,, \n");
  importRecords(db.table(), db.descriptor(), settingsFor(path));
  EXPECT_EQ(records(), (std::vector<std::string>{"10|Ann|A|-|1001|||0|X", "11|Bob|B|-|1006|||0|X",
                                                 "13|Dan|D|-|1050|||0|X", "14|Fay|F|-|7|||0|X",
                                                 "16|Eve|E|-|1055|||0|X"}));
  EXPECT_EQ(readBytes(dir.file("staff.err")), "Cid,C,,abc\nGus,G,,12.5\n");
  EXPECT_EQ(db.descriptor().fields().fields[3].counterValue, 1060u);
  dbData saved;
  ObjectStream stored(db.descriptor().ownFile(), false);
  zString header;
  stored.readString(header);
  uint32_t version = 0;
  stored.readUInt(version);
  saved.descriptor().setFileVersion(version);
  saved.descriptor().persist(stored);
  ASSERT_TRUE(stored.good());
  EXPECT_EQ(saved.descriptor().fields().fields[3].counterValue, 1060u) << "the descriptor keeps the next number";
}

// A value that names no date, time or timestamp that can exist rejects its
// line, whatever the regional order; "yyyy-mm-dd" is read as such under
// every order. Fields: hired (date), start (time), issued (timestamp).
TEST_P(DelimitedImport, OnlyRealDatesAreStored) {
  struct DateCase {
    const char* shortDate;
    const char* line;  // hired,start,issued
    const char* stored;  // hired|start|issued, or null when the line is rejected
  };
  const DateCase cases[] = {
      {"dd/MM/yyyy", "17/05/2024,08:30,17/05/2024 10:00", "2024-05-17|08:30:00|2024-05-17 10:00:00"},
      {"dd/MM/yyyy", "05/17/2024,,", nullptr},
      {"dd/MM/yyyy", "31/02/2024,,", nullptr},
      {"dd/MM/yyyy", "1980-05-17,,2024-05-17T08:30", "1980-05-17||2024-05-17 08:30:00"},
      {"M/d/yyyy", "1980-05-17,,2024-05-17 08:30:15", "1980-05-17||2024-05-17 08:30:15"},
      {"M/d/yyyy", "5/17/2024,,5/17/2024", "2024-05-17||2024-05-17 00:00:00"},
      {"M/d/yyyy", "2024-02-30,,", nullptr},
      {"M/d/yyyy", "N/A,,", nullptr},
      {"M/d/yyyy", ",25:00,", nullptr},
      {"M/d/yyyy", ",,2/30/2024 10:00", nullptr},
      {"M/d/yyyy", ",,2024-05-17 24:10", nullptr},
      {"M/d/yyyy", " , , ", "||"},
  };
  createAndBind();
  for (const DateCase& c : cases) {
    SCOPED_TRACE(std::string(c.shortDate) + " " + c.line);
    win::setRegionalOverride(win::RegionalSettings{c.shortDate, "HH:mm:ss", "AM", "PM"});
    emptyTable();
    std::filesystem::remove(dir.file("staff.err"));
    const std::string line = std::string("Ann,,,,") + c.line;
    importRecords(db.table(), db.descriptor(), settingsFor(writeText(line + "\n")));
    win::setRegionalOverride(std::nullopt);
    std::vector<std::string> stored;
    if (db.table().selectAll() == 1) {
      for (int ok = db.table().firstRecord(); ok; ok = db.table().nextRecord()) {
        const dbRecord& r = db.table().record();
        stored.push_back(std::string(r.fieldText(4)) + "|" + r.fieldText(5) + "|" + r.fieldText(6));
      }
    }
    if (c.stored) {
      EXPECT_EQ(stored, std::vector<std::string>{c.stored});
      EXPECT_EQ(readBytes(dir.file("staff.err")), "(none)");
    } else {
      EXPECT_EQ(stored, std::vector<std::string>{});
      EXPECT_EQ(readBytes(dir.file("staff.err")), line + "\n");
    }
  }
}

TEST_P(DelimitedImport, ExistingKeyRejectsItsLine) {
  createAndBind();
  addRow(11, "Old");
  importRecords(db.table(), db.descriptor(), settingsFor(writeText("Ann\nBob\nCid\n")));
  EXPECT_EQ(records(), (std::vector<std::string>{"10|Ann||-|0|||0|X", "11|Old||-|-|||0|", "12|Cid||-|0|||0|X"}));
  EXPECT_EQ(readBytes(dir.file("staff.err")), "Bob\n");
}

TEST_P(DelimitedImport, UnreadableFileIsReportedByName) {
  createAndBind();
  addRow(5, "Old");
  std::filesystem::create_directories(dir.file("folder.csv"));
  ASSERT_EQ(mkfifo(dir.file("pipe.csv").c_str(), 0600), 0);
  const std::map<std::string, std::string> reasons = {{dir.file("missing.csv"), "No such file"},
                                                      {dir.file("folder.csv"), "directory"},
                                                      {dir.file("pipe.csv"), "it is not a plain file"}};
  for (const auto& [path, reason] : reasons) {
    ui.clear();
    ImportReport report;
    alarm(20);  // a pipe that blocks ends the test program instead of hanging it
    EXPECT_EQ(importRecords(db.table(), db.descriptor(), settingsFor(path), true, &report), 0);
    alarm(0);
    EXPECT_TRUE(report.fileUnreadable);
    ASSERT_EQ(ui.asked().size(), 1u) << path;
    EXPECT_EQ(ui.asked()[0].header, "ERROR:");
    EXPECT_NE(ui.asked()[0].secondText.find(path), std::string::npos);
    EXPECT_NE(ui.asked()[0].secondText.find(reason), std::string::npos) << ui.asked()[0].secondText;
    EXPECT_EQ(db.table().selectionCount(), 1) << "the selection runs all the same";
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing.err")));
}

// A text whose reads fail with EIO from `failAt` on once it has been read
// through and rewound: the line count succeeds, the import meets the fault.
class TextFailingPartWay {
 public:
  TextFailingPartWay(std::string bytes, std::size_t failAt) : bytes_(std::move(bytes)), failAt_(failAt) {}
  std::FILE* open() {
    const cookie_io_functions_t io = {&TextFailingPartWay::read, nullptr, &TextFailingPartWay::seek, nullptr};
    return fopencookie(this, "rb", io);
  }

 private:
  static ssize_t read(void* cookie, char* out, std::size_t size) {
    auto& self = *static_cast<TextFailingPartWay*>(cookie);
    const std::size_t end = self.rewound_ ? std::min(self.failAt_, self.bytes_.size()) : self.bytes_.size();
    if (self.rewound_ && self.pos_ >= end) {
      errno = EIO;
      return -1;
    }
    const std::size_t n = std::min(size, end - std::min(self.pos_, end));
    std::memcpy(out, self.bytes_.data() + self.pos_, n);
    self.pos_ += n;
    return static_cast<ssize_t>(n);
  }
  static int seek(void* cookie, off64_t* offset, int whence) {
    auto& self = *static_cast<TextFailingPartWay*>(cookie);
    if (whence != SEEK_SET || *offset < 0) return -1;
    self.pos_ = static_cast<std::size_t>(*offset);
    self.rewound_ = true;
    return 0;
  }

  std::string bytes_;
  std::size_t failAt_;
  std::size_t pos_ = 0;
  bool rewound_ = false;
};

// A read error part way: the records before it stay (committed), the line
// it cut is neither imported nor rejected, and the message names the file,
// the records imported so far and the system's reason.
TEST_P(DelimitedImport, ReadErrorPartWayKeepsTheRecordsBeforeIt) {
  createAndBind();
  std::string text;
  for (int i = 0; i < 20; ++i) text += "N" + std::to_string(i) + ",L\n";
  TextFailingPartWay source(text, text.find("N12,") + 2);
  DelimitedReader reader(source.open(), ',');
  ASSERT_FALSE(reader.inError());
  const std::string path = dir.file("staff.csv");
  ImportReport report;
  EXPECT_EQ(importRecords(db.table(), db.descriptor(), settingsFor(path), reader, true, &report), 0);
  EXPECT_EQ(report.imported, 12);
  EXPECT_TRUE(report.fileUnreadable);
  const std::vector<std::string> kept = records();
  ASSERT_EQ(kept.size(), 12u);
  EXPECT_EQ(kept.front(), "10|N0|L|-|0|||0|X");
  EXPECT_EQ(kept.back(), "21|N11|L|-|0|||0|X");
  EXPECT_EQ(rows("1 = 1"), 12) << "committed: another connection sees them";
  EXPECT_FALSE(std::filesystem::exists(dir.file("staff.err")));
  ASSERT_FALSE(ui.asked().empty());
  EXPECT_EQ(ui.asked().back().header, "ERROR:");
  EXPECT_EQ(ui.asked().back().secondText,
            "Reading the text file " + path + " failed after 12 records were imported: " + std::strerror(EIO));
}

// A text file cut while it is read: the records before the cut stay, the
// piece of a line at the cut is not imported, and the message says so.
TEST_P(DelimitedImport, AFileCutWhileReadIsReported) {
  createAndBind();
  std::string text;
  for (int i = 0; i < 20; ++i) text += "N" + std::to_string(i) + ",L\n";
  const std::string path = writeText(text);
  DelimitedReader reader(path, ',');
  ASSERT_EQ(reader.countLines(), 20);
  std::filesystem::resize_file(path, text.find("N12,") + 2);
  ImportReport report;
  importRecords(db.table(), db.descriptor(), settingsFor(path), reader, true, &report);
  EXPECT_EQ(report.imported, 12);
  EXPECT_TRUE(report.fileUnreadable);
  EXPECT_EQ(rows("1 = 1"), 12);
  ASSERT_FALSE(ui.asked().empty());
  EXPECT_EQ(ui.asked().back().secondText, "Reading the text file " + path +
                                              " failed after 12 records were imported: the file became shorter "
                                              "while it was read");
}

TEST_P(DelimitedImport, EmptyNameOrEmptyFileWithTitle) {
  createAndBind();
  ImportSettings none;
  EXPECT_EQ(importRecords(db.table(), db.descriptor(), none), 0);
  ImportSettings settings = settingsFor(writeText(""));
  settings.skipFirstLine = true;
  EXPECT_EQ(importRecords(db.table(), db.descriptor(), settings), 1);
  EXPECT_TRUE(ui.asked().empty());
  EXPECT_EQ(records(), std::vector<std::string>{});
}

// The reject file is never the imported file, replaces the lines of an
// earlier run, and is never made through a link or in place of a folder:
// then the warning tells how many lines were lost and why.
TEST_P(DelimitedImport, RejectFileIsMadeSafely) {
  createAndBind();
  const std::string text = "Ann\nBob,x,N/A\n";
  const std::string errFile = writeText(text, "list.err");
  importRecords(db.table(), db.descriptor(), settingsFor(errFile));
  EXPECT_EQ(readBytes(errFile), text);
  EXPECT_EQ(readBytes(errFile + ".err"), "Bob,x,N/A\n");

  // A reject file that is a second name of the text file: the text stays.
  emptyTable();
  const std::string linked = writeText("Ann\nBob,x,N/A\n", "linked.csv");
  std::filesystem::create_hard_link(linked, dir.file("linked.err"));
  importRecords(db.table(), db.descriptor(), settingsFor(linked));
  EXPECT_EQ(readBytes(linked), "Ann\nBob,x,N/A\n");
  EXPECT_EQ(readBytes(dir.file("linked.err")), "Bob,x,N/A\n");

  emptyTable();
  writeText("old lines\nmore\n", "staff.err");
  importRecords(db.table(), db.descriptor(), settingsFor(writeText("Cid,x,bad\n")));
  EXPECT_EQ(readBytes(dir.file("staff.err")), "Cid,x,bad\n") << "this run's lines only";

  const std::string target = writeText("keep", "target.txt");
  std::filesystem::remove(dir.file("staff.err"));
  std::filesystem::create_symlink(target, dir.file("staff.err"));
  std::filesystem::create_directories(dir.file("other.err"));
  for (const std::string& name : {"staff", "other"}) {
    emptyTable();
    ui.clear();
    ImportReport report;
    importRecords(db.table(), db.descriptor(), settingsFor(writeText("Dan\nEve,x,bad\nFay,y,bad\n", name + ".csv")), true, &report);
    EXPECT_EQ(report.imported, 1);
    EXPECT_EQ(report.rejectFile, "");
    ASSERT_EQ(ui.asked().size(), 1u) << name;
    EXPECT_EQ(ui.asked()[0].header, "WARNING:");
    EXPECT_EQ(ui.asked()[0].secondText.rfind("2 lines of the CSV file were not imported, and they could not be saved in " +
                                                 dir.file(name + ".err") + ": ",
                                             0),
              0u)
        << ui.asked()[0].secondText;
  }
  EXPECT_EQ(readBytes(target), "keep");
}

// A full disk part way through the reject file: the warning says the lines
// were not kept. On PostgreSQL only, where the records go to the server and
// not to a file of this process.
TEST_P(DelimitedImport, FullDiskUnderTheRejectFile) {
  if (!postgres()) GTEST_SKIP() << "the SQLite database file would meet the limit too";
  createAndBind();
  const std::string bad(30000, 'b');
  const std::string path = writeText("Ann\n" + bad + "\n" + bad + "\n" + bad + "\n");
  ImportReport report;
  {
    FileSizeLimit limit(40000);
    importRecords(db.table(), db.descriptor(), settingsFor(path), true, &report);
  }
  EXPECT_EQ(report.imported, 1);
  ASSERT_EQ(ui.asked().size(), 1u);
  EXPECT_EQ(ui.asked()[0].secondText, "3 lines of the CSV file were not imported, and they could not be saved in " +
                                          dir.file("staff.err") + ": File too large");
}

TEST_P(DelimitedImport, ReadOnlyFolderKeepsTheRecords) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
  createAndBind();
  std::filesystem::create_directories(dir.file("ro"));
  const std::string path = writeText("Ann\nBob,x,bad\n", "ro/in.csv");
  chmod(dir.file("ro").c_str(), 0555);
  ImportReport report;
  importRecords(db.table(), db.descriptor(), settingsFor(path), true, &report);
  chmod(dir.file("ro").c_str(), 0755);
  EXPECT_EQ(report.imported, 1);
  ASSERT_EQ(ui.asked().size(), 1u);
  EXPECT_NE(ui.asked()[0].secondText.find("Permission denied"), std::string::npos);
}

INSTANTIATE_FOR_BOTH_DRIVERS(DelimitedImport);

}  // namespace
