// The small drawing of the page in the print dialog: the paper with its
// shadow, the printable area, header and footer bands, and the badge cells
// (green and numbered where badges will print, hatched elsewhere).
#pragma once

#include "platform/framework/display/Display.h"

#include <QWidget>

#include <memory>
#include <vector>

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
  // Pixels per inch of the page drawn on `page`.
  static double scaleOf(const DisplayRect& page, const PrintGeometry& geometry);

  // A badge cell of the drawing and whether a badge prints in it.
  struct Cell {
    DisplayRect rect;
    bool printed = false;
  };
  // The cells of the page drawn on `page` for side 0 (front) or 1 (back,
  // mirrored when the layout mirrors backs): the print run's page layout
  // at the drawing's scale.
  static std::vector<Cell> cells(const DisplayRect& page, const PrintGeometry& geometry, int32_t side);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const PrintDialog& dialog_;
};
