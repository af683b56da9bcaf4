// Reading what a test printed to PDF through poppler's command-line tools:
// the page count (pdfinfo), a page's text (pdftotext -layout) and a page as
// an image without antialiasing (pdftoppm).
#pragma once

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>

namespace pdf_pages {

// Standard output of a tool that ran to a clean end; empty otherwise.
inline QString runTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(120000) || process.exitCode() != 0) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace pdf_pages

// The number of pages; -1 when pdfinfo cannot tell.
inline int pdfPageCount(const std::string& pdf) {
  const QRegularExpressionMatch m =
      QRegularExpression(R"(Pages:\s+(\d+))").match(pdf_pages::runTool("pdfinfo", {QString::fromStdString(pdf)}));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of page `page` (from 1), laid out as on the page.
inline std::string pdfPageText(const std::string& pdf, int page) {
  const QString n = QString::number(page);
  return pdf_pages::runTool("pdftotext", {"-layout", "-f", n, "-l", n, QString::fromStdString(pdf), "-"})
      .toStdString();
}

// Page `page` (from 1) at `dpi`, without antialiasing; `stem` names the PNG
// file made on the way (".png" is added). A null image when it failed.
inline QImage pdfPageImage(const std::string& pdf, int page, int dpi, const std::string& stem) {
  const QString n = QString::number(page);
  std::filesystem::remove(stem + ".png");
  pdf_pages::runTool("pdftoppm", {"-r", QString::number(dpi), "-aa", "no", "-aaVector", "no", "-png", "-singlefile",
                                  "-f", n, "-l", n, QString::fromStdString(pdf), QString::fromStdString(stem)});
  const QImage image(QString::fromStdString(stem + ".png"));
  return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}
