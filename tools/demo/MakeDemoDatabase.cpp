// vellacard_demo [folder]: makes the demonstration badge database
// "Demo Badges.idc" in the folder (default: the program's badge-database
// folder), its SQLite file beside it and a user ODBC data source of its own
// on that file ("Marquellinor Demo", or "Marquellinor Demo 2" ... for
// another folder). An existing demonstration database is made anew. Prints
// the descriptor's path, and on the error stream the data source's name.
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

  const std::string source = demoDataSourceName(tableFile.string());
  if (source.empty()) {
    std::cerr << "Every demonstration data source name up to \"Marquellinor Demo 99\" is taken\n";
    return 1;
  }
  if (dbConnection::addDataSource(source, "SQLite3", tableFile.string()) != 1) {
    std::cerr << "Cannot write the ODBC data source \"" << source << "\" (is libsqliteodbc installed?)\n";
    return 1;
  }
  std::cerr << "ODBC data source: " << source << "\n";
  DemoDatabase demo;
  demo.descriptorPath = descriptor.string();
  demo.dataSource = SQLDataSourceName(source, SQLDataSourceName::kOdbcIni);
  const std::string error = makeDemoDatabase(demo);
  if (!error.empty()) {
    std::cerr << error << "\n";
    for (const fw::AskedItem& m : messages.messages()) std::cerr << "  " << m.header << " " << m.message << "\n";
    return 1;
  }
  std::cout << descriptor.string() << "\n";
  return 0;
}
