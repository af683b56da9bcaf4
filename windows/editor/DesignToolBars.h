// The two tool bars shared by all design windows: the edit bar (clipboard,
// zoom, parameters, stacking, navigation, display modes) and the tool
// palette that chooses what a press on the canvas does.
#pragma once

#include "platform/framework/ToolBar.h"
#include "resources/Ids.h"

#include <functional>

// A vertical bar 30 pixels wide of 25 x 22 buttons, stacked from the top
// after a 6-pixel gap with 3-pixel gaps between groups.
class DesignToolBar : public fw::ToolBar {
 public:
  static constexpr int kWidth = 30;
  DesignToolBar(QWidget* parent, std::function<void(int command)> onCommand);

 protected:
  void addGroup(std::initializer_list<std::pair<int, int>> buttons);
  bool firstGroup_ = true;
};

class EditToolBar : public DesignToolBar {
 public:
  // Commands of the active canvas go to its handler; the others (the zoom
  // buttons) to `windowCommand`.
  explicit EditToolBar(QWidget* parent, std::function<void(int command)> windowCommand = {});

  // Every button but the two display toggles; enabling then sets those from
  // the database state (a view open, and whether its selection holds
  // records); disabling releases and disables them.
  void enable(bool flag, bool databaseViewOpen = false, bool viewHasRecords = false);
  void enableCutCopy(bool flag);
  void enablePaste(bool flag);
  void enableParameters(bool flag);
  void enableBringToTop(bool flag);
  void enableSendToBack(bool flag);
  bool isAssignmentMode() const { return isButtonChecked(ids::cmd::kAssignmentMode); }

  // The active canvas's handler for its ten commands. A canvas takes away
  // only its own handler: the next window may have attached before the last
  // one detached.
  void setCanvasHandler(const void* canvas, std::function<bool(int command)> handler) {
    handlerOwner_ = canvas;
    canvasHandler_ = std::move(handler);
  }
  void releaseCanvasHandler(const void* canvas) {
    if (handlerOwner_ != canvas) return;
    handlerOwner_ = nullptr;
    canvasHandler_ = {};
  }
  bool hasCanvasHandler() const { return static_cast<bool>(canvasHandler_); }

 private:
  void send(int command);
  std::function<bool(int)> canvasHandler_;
  const void* handlerOwner_ = nullptr;
  std::function<void(int)> windowCommand_;
};

class ToolPalette : public DesignToolBar {
 public:
  explicit ToolPalette(QWidget* parent);

  // The pressed tool's place after the text tool: -1 for the selection tool,
  // else the kind of the rectangle the next press inserts.
  int currentKind() const { return pressed_ - ids::cmd::kTextTool; }
  void selectTool(int id);
  void enableTools(bool flag);

 private:
  int pressed_ = ids::cmd::kSelectTool;
};
