#include "app/AboutDialog.h"

#include <algorithm>
#include <cctype>

zString spacedProgramName(const zString& name) {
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
