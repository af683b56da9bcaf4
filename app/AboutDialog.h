// The About box (dialog 3076): the spaced-out program name, up to three
// lines from the settings, the version and the web button.
#pragma once

#include "platform/framework/Dialog.h"
#include "platform/framework/zString.h"

#include <functional>
#include <optional>
#include <string>

// Each character followed by one blank except the last, for names of at
// most 18 characters; longer names unchanged.
zString spacedProgramName(const zString& name);

// Texts for the lines 423, 424 and 425 from the settings AboutLine2-4 of
// section Custom; no value keeps the text of the dialog resource.
struct AboutLines {
  std::optional<zString> line2, line3, line4;
};
AboutLines aboutLines(const zString& aboutLine2, const zString& aboutLine3, const zString& aboutLine4);

// The setting ShowInternetButton, compared without regard to case.
bool showInternetButton(const zString& setting);

// Only http and https addresses with a host are opened by the web button.
bool isWebAddress(const zString& address);

// Section Custom, key WebAddress: the product web address.
inline constexpr const char* kDefaultWebAddress = "https://marquellinor.example/";

// What the About box shows, from the settings of section Custom.
struct AboutSettings {
  zString programName;
  zString versionText;
  zString aboutLine2, aboutLine3, aboutLine4;
  zString showInternetButton = "YES";
  zString webAddress = kDefaultWebAddress;
  // Reads AboutLine2-4, ShowInternetButton and WebAddress from the INI file.
  static AboutSettings fromIni(const zString& programName, const zString& versionText);
};

class AboutDialog : public fw::Dialog {
 public:
  AboutDialog(QWidget* parent, const AboutSettings& settings,
              std::function<bool(const std::string&)> openAddress = {});
  void onButton(int id) override;

 private:
  zString webAddress_;
  std::function<bool(const std::string&)> openAddress_;
};
