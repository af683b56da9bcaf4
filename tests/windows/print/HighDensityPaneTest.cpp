// The database view's badge on a screen of twice the pixel density (this
// test runs with QT_SCALE_FACTOR=2): the pane keeps the screen's pixels and
// shows them, with the badge's shapes where the plain drawing has them.
#include "windows/print/BadgePagePane.h"

#include "database/dbData.h"
#include "design/BadgeDrawing.h"
#include "foundation/ZoomDisplay.h"
#include "tests/platform/framework/display/GuiTestApp.h"

#include <QApplication>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

TEST(HighDensityPane, TheBadgeIsShownAtTheScreensPixels) {
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "runs with QT_SCALE_FACTOR=2";
  dbData db;
  db.descriptor().setDesign(0, Card(kHorizontalCreditCard));
  db.descriptor().setSelectedDesign(0);
  Card& card = *db.descriptor().designByIndex(0);
  card.front->backgroundColour = {0, 160, 0, 0};
  auto* shape = new DataRectangle(kKindShape, StreamPoint{40, 30}, StreamPoint{151, 97}, 0, 10);
  shape->backgroundColour = {200, 0, 0, 0};
  card.addRectangle(shape);

  QWidget view;
  BadgePagePane pane(&view, db.descriptor(), db.table(), db.merge(), 1000);
  view.resize(pane.windowSize());
  view.show();
  QApplication::processEvents();
  const WindowDisplay& display = pane.windowDisplay();
  EXPECT_EQ(display.devicePixelRatio(), 2.0);
  const QImage shown = pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const DisplaySize extent = display.extent();
  ASSERT_EQ(shown.size(), QSize(extent.cx, extent.cy) * 2);

  WindowDisplay plain(extent.cx, extent.cy, display.pixelsPerInchX(), nullptr, 1.0);
  drawBadge(card, plain, BadgeView{});
  const QImage doubled = plain.image()
                             .scaled(extent.cx * 2, extent.cy * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_RGB32);
  // Straight edges and fills land on the same pixels; the circle's edge
  // has steps of half a device pixel, which a doubled drawing cannot have.
  const int dpi = display.pixelsPerInchX();
  const auto pixels = [dpi](int32_t units) { return 2 * ZoomDisplay::unitsToPixels(units, dpi, 100); };
  const QRect circle = QRect(QPoint(pixels(40), pixels(30)), QPoint(pixels(151), pixels(97))).adjusted(-2, -2, 2, 2);
  int outside = 0, inside = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixel(x, y) != doubled.pixel(x, y)) ++(circle.contains(x, y) ? inside : outside);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 0);
}

}  // namespace
