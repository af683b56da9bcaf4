// The small drawing of the page in the print dialog: the paper with its
// shadow, the printable area, header and footer bands, and the badge cells
// (green and numbered where badges will print, hatched elsewhere).
#pragma once

#include "platform/framework/display/Display.h"

#include <QWidget>

#include <memory>

class PrintDialog;
class PrintGeometry;

class PagePreviewPane : public QWidget {
 public:
  // A child of `panel`, 10 pixels smaller each way and centred in it.
  PagePreviewPane(QWidget* panel, const PrintDialog& dialog);
  ~PagePreviewPane() override;

  // Draws the preview of `geometry` over `area` of `display`.
  static void draw(zDisplay& display, const DisplayRect& area, const PrintGeometry& geometry);
  // The page rectangle one page drawing takes inside `area`.
  static DisplayRect pageRect(const DisplayRect& area, const PrintGeometry& geometry);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const PrintDialog& dialog_;
};
