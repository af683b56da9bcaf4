// Scoped use of the program's help: the first open link starts the help
// system, the last one to close ends it (and closes the help window). The
// pages are HTML files, one per help context id, shown in a help window.
#pragma once

#include <string>

class HelpLink {
 public:
  HelpLink();
  // Opens a link and shows the topic of `helpId` (a dialog's Help button).
  explicit HelpLink(int helpId);
  ~HelpLink();
  HelpLink(const HelpLink&) = delete;
  HelpLink& operator=(const HelpLink&) = delete;

  // Shows the page of a help context id; an id without a page shows a page
  // that says so.
  static void showContext(int helpId);
  // The contents page (command 560).
  static void showContents();

  static int openLinks();
  static bool helpActive();
  // The page the help window shows, e.g. "qrc:/help/10057.html"; empty when
  // the window is closed.
  static std::string shownPage();
  // The plain text of the shown page.
  static std::string shownText();
  // True when a page exists for the id.
  static bool hasPage(int helpId);
};

// Opens an address in the desktop's web browser. Only http and https
// addresses are handed on; answers false for anything else.
bool openWebAddress(const std::string& address);
