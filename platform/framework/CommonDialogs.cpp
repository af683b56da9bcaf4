/*
 * Lets the user pick a file, a folder, a colour or a font and writes the choice back through the
 * caller's reference parameters. Each chooser first looks for an active scripted responder and, if
 * there is one, takes its answer without building a window. Otherwise it builds a Qt dialog on the
 * stack, centres it over the parent and runs it modally. Opening and saving share fileDialog. On
 * Cancel the choosers answer false and leave the caller's variables as they were.
 */
#include "platform/framework/CommonDialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>

#include "platform/framework/QtText.h"
#include "platform/framework/Responder.h"

namespace fw {
namespace {

// The extension of the filter's first pattern ("*.ctm" gives "ctm"), which
// a save dialog adds to a name typed without one, as Windows save dialogs
// do: a template saved as "Visitor" must still be found as "*.ctm".
QString defaultSuffix(const zString& filter) {
  // For "Badge Database (*.idc);;All Files (*)" the first entry is kept, the text between its
  // brackets is "*.idc", and the result is "idc".
  const QString first = toQt(filter).section(QStringLiteral(";;"), 0, 0);
  const qsizetype open = first.indexOf(QLatin1Char('(')), close = first.indexOf(QLatin1Char(')'), open);
  if (open < 0 || close < 0) return {};
  const QString pattern =
      first.mid(open + 1, close - open - 1).section(QLatin1Char(' '), 0, 0).section(QLatin1Char(';'), 0, 0);
  // The suffix must be literal: "*" and "*.*" give none, and neither does a pattern with a further
  // wildcard, so such a filter adds nothing to the typed name.
  if (!pattern.startsWith(QStringLiteral("*.")) || pattern.size() < 3 || pattern.indexOf(QLatin1Char('*'), 1) >= 0 ||
      pattern.contains(QLatin1Char('?')))
    return {};
  return pattern.mid(2);
}

bool fileDialog(bool save, QWidget* parent, const zString& title, const zString& filter, const zString& folder,
                zString& path, bool askToReplace = false) {
  if (ScriptedResponder* r = ScriptedResponder::active()) {
    auto answer = r->respondCommon(save ? "file-save" : "file-open", title, filter);
    if (answer) path = *answer;
    // The scripted answer gets the suffix that setDefaultSuffix gives the real save dialog:
    // "Visitor" becomes "Visitor.ctm", while "Visitor.old" stays.
    const QString suffix = save && answer && !answer->empty() ? defaultSuffix(filter) : QString();
    if (!suffix.isEmpty() && QFileInfo(toQt(path)).suffix().isEmpty()) path += "." + fromQt(suffix);
    // An absent answer stands for Cancel; an empty text still counts as a choice.
    return answer.has_value();
  }
  QFileDialog dialog(parent, toQt(title), toQt(folder), toQt(filter));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (save) dialog.setDefaultSuffix(defaultSuffix(filter));
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !askToReplace);
  centreOverParent(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = fromQt(dialog.selectedFiles().front());
  return true;
}

}  // namespace

void centreOverParent(QWidget& dialog) {
  QWidget* parent = dialog.parentWidget();
  if (!parent) return;
  // Grows the dialog to its size hint first, because the position below is worked out from its
  // width and height.
  dialog.resize(dialog.size().expandedTo(dialog.sizeHint()));
  const QRect over = parent->window()->frameGeometry();
  // A parent window at (100, 100) of 800 x 600 has its centre at (499, 399), so a 400 x 300 dialog
  // goes to (299, 249).
  dialog.move(over.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
}

bool getOpenFileName(QWidget* parent, const zString& title, const zString& filter, const zString& folder,
                     zString& path) {
  return fileDialog(false, parent, title, filter, folder, path);
}

bool getSaveFileName(QWidget* parent, const zString& title, const zString& filter, const zString& folder,
                     zString& path, bool askToReplace) {
  return fileDialog(true, parent, title, filter, folder, path, askToReplace);
}

bool browseForFolder(QWidget* parent, const zString& title, zString& folder) {
  if (ScriptedResponder* r = ScriptedResponder::active()) {
    auto answer = r->respondCommon("folder", title, folder);
    if (answer) folder = *answer;
    return answer.has_value();
  }
  QFileDialog dialog(parent, toQt(title), toQt(folder));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  centreOverParent(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  folder = fromQt(dialog.selectedFiles().front());
  return true;
}

bool chooseColour(QWidget* parent, uint32_t& rgb) {
  if (ScriptedResponder* r = ScriptedResponder::active()) {
    auto answer = r->respondCommon("colour", {}, {});
    if (!answer || answer->size() != 7 || (*answer)[0] != '#') return false;
    rgb = static_cast<uint32_t>(std::stoul(answer->substr(1), nullptr, 16));
    return true;
  }
  // 0xFF8000 is taken apart into red 255, green 128 and blue 0; the line after the dialog packs
  // the chosen colour the same way, without its alpha.
  QColorDialog dialog(QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF), parent);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  centreOverParent(dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  QColor c = dialog.selectedColor();
  rgb = (uint32_t(c.red()) << 16) | (uint32_t(c.green()) << 8) | uint32_t(c.blue());
  return true;
}

bool chooseFont(QWidget* parent, zString& face, int& pointTenths, bool& bold, bool& italic) {
  if (ScriptedResponder* r = ScriptedResponder::active()) {
    auto answer = r->respondCommon("font", face, {});
    if (answer) face = *answer;
    return answer.has_value();
  }
  QFont initial(toQt(face));
  // Sizes are in tenths of a point, so 105 means 10.5; zero or less keeps Qt's default size, as a
  // font size must be positive.
  if (pointTenths > 0) initial.setPointSizeF(pointTenths / 10.0);
  initial.setBold(bold);
  initial.setItalic(italic);
  QFontDialog dialog(initial, parent);
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  centreOverParent(dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  QFont chosen = dialog.selectedFont();
  face = fromQt(chosen.family());
  // Adding 0.5 before the cast rounds to the nearest tenth: 8.25 points give 83.
  pointTenths = static_cast<int>(chosen.pointSizeF() * 10 + 0.5);
  bold = chosen.bold();
  italic = chosen.italic();
  return true;
}

}  // namespace fw
