// The design canvas on a screen of twice the pixel density (this test runs
// with QT_SCALE_FACTOR=2): it draws the card at the screen's pixels, two for
// each device pixel, with its shapes where the plain drawing has them, and
// the screen shows those pixels as they are.
#include "design/BadgeDrawing.h"
#include "windows/editor/DesignCanvas.h"
#include "windows/editor/DesignToolBars.h"
#include "tests/platform/framework/display/GuiTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

TEST(HighDensityCanvas, TheCardIsDrawnAtTheScreensPixels) {
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "runs with QT_SCALE_FACTOR=2";
  TempDir dir;
  ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", dir.path().string());
  EditToolBar editBar(nullptr);
  ToolPalette palette(nullptr);
  CanvasServices services;
  services.dpi = 100;
  services.editBar = &editBar;
  services.palette = &palette;
  DesignCanvas canvas(nullptr, kHorizontalCreditCard, 0, services);
  canvas.resize(420, 260);
  canvas.show();
  Card& card = canvas.card();
  card.front->backgroundColour = {0, 160, 0, 0};
  auto* shape = new DataRectangle(kKindShape, StreamPoint{40, 30}, StreamPoint{151, 97}, 0, 10);
  shape->backgroundColour = {200, 0, 0, 0};
  card.addRectangle(shape);
  canvas.repaintAll();

  const WindowDisplay& display = canvas.display();
  EXPECT_EQ(display.devicePixelRatio(), 2.0);
  const DisplaySize extent = display.extent();
  ASSERT_EQ(display.image().size(), QSize(extent.cx, extent.cy) * 2);

  // The same card drawn at one pixel per device pixel, scaled by two: the
  // shapes cover the same pixels.
  WindowDisplay plain(extent.cx, extent.cy, 100, nullptr, 1.0);
  {
    DisplayLock lock(plain);
    plain.fillRect({0, 0, extent.cx, extent.cy}, DisplayColor{192, 192, 192, 0});
    BadgeView view;
    view.mode = kDesignView;
    drawBadge(card, plain, view);
  }
  const QImage doubled = plain.image()
                             .scaled(extent.cx * 2, extent.cy * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_RGB32);
  const QImage dense = display.image().convertToFormat(QImage::Format_RGB32);
  // Straight edges and fills land on the same pixels; the circle's edge
  // has steps of half a device pixel, which a doubled drawing cannot have.
  const QRect circle(80, 60, 2 * (151 - 40), 2 * (97 - 30));
  int outside = 0, inside = 0;
  for (int y = 0; y < dense.height(); ++y)
    for (int x = 0; x < dense.width(); ++x)
      if (dense.pixel(x, y) != doubled.pixel(x, y)) ++(circle.contains(x, y) ? inside : outside);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 0);

  // What the screen shows is the dense drawing itself.
  QApplication::processEvents();
  const QImage shown = canvas.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_GE(shown.width(), dense.width());
  ASSERT_GE(shown.height(), dense.height());
  EXPECT_EQ(shown.copy(0, 0, dense.width(), dense.height()), dense);
}

}  // namespace
