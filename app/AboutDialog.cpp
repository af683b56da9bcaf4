/*
 * Fills the About box from an AboutSettings value and opens the web address when its button is
 * pressed. fromIni gathers the settings; the constructor turns them into control texts through
 * small free functions that touch no window, and keeps the address and the function that opens it.
 * The address stays unchecked until the button is pressed, when onButton tests it.
 */
#include "app/AboutDialog.h"

#include "app/Settings.h"
#include "platform/framework/Resources.h"
#include "platform/help/HelpLink.h"
#include "resources/Ids.h"

#include <QAbstractButton>

#include <algorithm>
#include <cctype>

zString spacedProgramName(const zString& name) {
  // A name of 18 characters grows to 35: its own 18 and 17 blanks.
  if (name.size() > 18) return name;
  zString spaced;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i) spaced += ' ';
    spaced += name[i];
  }
  return spaced;
}

AboutLines aboutLines(const zString& aboutLine2, const zString& aboutLine3, const zString& aboutLine4) {
  AboutLines lines;
  if (!aboutLine2.empty()) lines.line2 = aboutLine2;
  // A custom second line also replaces the third, with an empty text if need be, so that the
  // resource's third line does not stay below it. From "A", "" and "" come line2 "A", line3 set
  // but empty, and line4 unset.
  if (!aboutLine3.empty() || !aboutLine2.empty()) lines.line3 = aboutLine3;
  if (!aboutLine4.empty()) lines.line4 = aboutLine4;
  return lines;
}

bool showInternetButton(const zString& setting) {
  zString upper = setting;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == "YES";
}

bool isWebAddress(const zString& address) {
  zString lower = address;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t hostStart = 0;
  if (lower.starts_with("http://"))
    hostStart = 7;
  else if (lower.starts_with("https://"))
    hostStart = 8;
  else
    return false;
  const bool clean = std::none_of(address.begin(), address.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b <= ' ' || b == 0x7F || b > 0x7E;
  });
  const std::size_t hostEnd = address.find_first_of("/?#", hostStart);
  return clean && hostEnd != hostStart && hostStart < address.size();
}

AboutSettings AboutSettings::fromIni(const zString& programName, const zString& versionText) {
  AboutSettings s;
  s.programName = programName;
  s.versionText = versionText;
  s.aboutLine2 = readIniString("Custom", "AboutLine2", "");
  s.aboutLine3 = readIniString("Custom", "AboutLine3", "");
  s.aboutLine4 = readIniString("Custom", "AboutLine4", "");
  s.showInternetButton = readIniString("Custom", "ShowInternetButton", "YES");
  s.webAddress = readIniString("Custom", "WebAddress", kDefaultWebAddress);
  return s;
}

AboutDialog::AboutDialog(QWidget* parent, const AboutSettings& settings,
                         std::function<bool(const std::string&)> openAddress)
    : fw::Dialog(parent, ids::dlg::kAbout), webAddress_(settings.webAddress), openAddress_(std::move(openAddress)) {
  // Calling an empty std::function throws, so the default opener is put in before a button press
  // can reach it.
  if (!openAddress_) openAddress_ = openWebAddress;
  using namespace ids::ctl::About;
  fw::setControlText(this, kProgramName, spacedProgramName(settings.programName));
  const AboutLines lines = aboutLines(settings.aboutLine2, settings.aboutLine3, settings.aboutLine4);
  if (lines.line2) fw::setControlText(this, kLine2, *lines.line2);
  if (lines.line3) fw::setControlText(this, kLine3, *lines.line3);
  if (lines.line4) fw::setControlText(this, kLine4, *lines.line4);
  fw::setControlText(this, kVersion, "V" + settings.versionText);
  if (auto* web = controlAs<QAbstractButton>(kWebButton)) {
    web->setIcon(QIcon(fw::bitmap(107)));
    web->setIconSize(web->size());
    web->setVisible(showInternetButton(settings.showInternetButton));
  }
  // Centred over the main window's client area.
  if (parent) move(parent->mapToGlobal(parent->rect().center()) - rect().center());
}

void AboutDialog::onButton(int id) {
  if (id == ids::ctl::About::kWebButton) {
    if (isWebAddress(webAddress_)) openAddress_(webAddress_);
    return;
  }
  fw::Dialog::onButton(id);
}
