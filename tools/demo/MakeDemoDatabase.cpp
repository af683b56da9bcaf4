// vellacard_demo [folder]: makes the demonstration badge database
// "Demo Badges.idc" in the folder (default: the program's badge-database
// folder), its SQLite file beside it and the user's ODBC data source
// "Marquellinor Demo" on that file. An existing demonstration database is
// made anew. Prints the descriptor's path.
#include "database/dbConnection.h"
#include "foundation/Filename.h"
#include "platform/framework/Application.h"
#include "platform/framework/Responder.h"
#include "tools/demo/DemoDatabase.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  // Nothing is shown: the tool runs without a screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  fw::Application app(argc, argv);
  // Messages of the rooms are answered and reported here, not shown.
  fw::ScriptedResponder messages;

  fs::path folder;
  if (argc > 1) {
    folder = argv[1];
  } else {
    Filename databases;
    databases.toDatabaseFolder();
    folder = std::string(databases.folder());
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  folder = fs::absolute(folder, ec);
  const fs::path descriptor = folder / "Demo Badges.idc";
  const fs::path tableFile = folder / "Demo Badges.sqlite";
  fs::remove(tableFile, ec);

  constexpr const char* kSource = "Marquellinor Demo";
  if (dbConnection::addDataSource(kSource, "SQLite3", tableFile.string()) != 1) {
    std::cerr << "Cannot write the ODBC data source \"" << kSource << "\" (is libsqliteodbc installed?)\n";
    return 1;
  }
  DemoDatabase demo;
  demo.descriptorPath = descriptor.string();
  demo.dataSource = SQLDataSourceName(kSource, SQLDataSourceName::kOdbcIni);
  const std::string error = makeDemoDatabase(demo);
  if (!error.empty()) {
    std::cerr << error << "\n";
    for (const fw::AskedItem& m : messages.messages()) std::cerr << "  " << m.header << " " << m.message << "\n";
    return 1;
  }
  std::cout << descriptor.string() << "\n";
  return 0;
}
