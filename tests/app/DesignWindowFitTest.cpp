// The design window on a small screen: a main window of 640 x 480 shows
// every button of both design tool bars and a design window that shows the
// whole card inside its frame. The same test runs at twice the pixel
// density (a second declaration with QT_SCALE_FACTOR=2).
#include "app/DesignCommands.h"

#include "app/MainFrame.h"
#include "app/ProgramWiring.h"
#include "app/UserInfo.h"
#include "app/UserList.h"
#include "design/Card.h"
#include "windows/editor/DesignCanvas.h"
#include "windows/editor/DesignToolBars.h"
#include "windows/editor/DesignWindow.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/QtApp.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class DesignWindowFitTest : public DesignFrameTestBase {
 protected:
  void SetUp() override {
    DesignFrameTestBase::SetUp();
    frame->resize(640, 480);
    frame->show();
  }

  DesignWindow& openNew(int command) {
    frame->dispatchCommand(command);
    QApplication::processEvents();
    return *designWindows(*frame).back();
  }

  // Every button of the bar is shown inside it (none went to an overflow
  // menu) and the bar lies within the main window.
  void expectWholeBar(const fw::ToolBar& bar) {
    ASSERT_TRUE(bar.isVisible());
    const QRect inFrame(bar.mapTo(frame.get(), QPoint(0, 0)), bar.size());
    EXPECT_TRUE(frame->rect().contains(inFrame)) << "bar at " << inFrame.x() << "," << inFrame.y() << " size "
                                                 << inFrame.width() << "x" << inFrame.height();
    for (const auto& [id, width] : bar.layoutItems()) {
      if (id == 0) continue;
      SCOPED_TRACE(id);
      const auto* button = bar.findChild<QToolButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
      ASSERT_NE(button, nullptr);
      EXPECT_TRUE(button->isVisible());
      EXPECT_TRUE(bar.rect().contains(button->geometry()));
    }
  }
};

TEST_F(DesignWindowFitTest, BothBarsShowEveryButtonSideBySide) {
  openNew(111);
  ASSERT_NE(DesignWindow::editToolBar(), nullptr);
  ASSERT_NE(DesignWindow::toolPalette(), nullptr);
  expectWholeBar(*DesignWindow::editToolBar());
  expectWholeBar(*DesignWindow::toolPalette());
  EXPECT_GE(DesignWindow::toolPalette()->x(), DesignWindow::editToolBar()->geometry().right())
      << "the palette has a margin of its own";

  // The last window takes the bars away; the next one brings them back as
  // they were.
  delete designWindows(*frame).back();
  QApplication::processEvents();
  openNew(110);
  expectWholeBar(*DesignWindow::editToolBar());
  expectWholeBar(*DesignWindow::toolPalette());
  EXPECT_GE(DesignWindow::toolPalette()->x(), DesignWindow::editToolBar()->geometry().right());
}

TEST_F(DesignWindowFitTest, TheWindowShowsTheWholeCardWithinItsFrame) {
  for (const int command : {111, 110, 113}) {
    SCOPED_TRACE(command);
    DesignWindow& window = openNew(command);
    QMdiSubWindow* sub = window.subWindow();
    const DisplaySize extent = window.canvas()->cardExtent();
    const QRect area = frame->client()->viewport()->rect();
    ASSERT_TRUE(area.contains(sub->geometry()))
        << "the card at 100 % fits the main window: sub-window " << sub->width() << "x" << sub->height()
        << " in " << area.width() << "x" << area.height();
    // The sub-window's size is its frame and title bar around the rulers
    // and the card.
    EXPECT_EQ(sub->size(), window.maximumTrackSize());
    EXPECT_EQ(sub->contentsRect().size(), window.size());
    // Nothing of the card is scrolled away or under a scroll bar.
    DesignCanvas& canvas = *window.canvas();
    const QRect shown = canvas.viewport()->visibleRegion().boundingRect();
    EXPECT_TRUE(shown.contains(QRect(0, 0, extent.cx, extent.cy)))
        << "canvas shows " << shown.width() << "x" << shown.height() << " of " << extent.cx << "x" << extent.cy;
    EXPECT_FALSE(canvas.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(canvas.verticalScrollBar()->isVisible());
    EXPECT_FALSE(sub->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(sub->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(sub->isVisible());
  }
}

}  // namespace
