// The capture window for video overlay boards: the board shows its live
// video in the pane; Freeze stops it and grabs the frame for cropping, Thaw
// returns to the live video. The board controller belongs to the main
// window and outlives the window; without one that is ready the window is
// never shown.
#pragma once

#include "windows/capture/CaptureDialog.h"
#include "platform/mci/VideoBoard.h"

#include <array>

class VideoOverlayPane : public PhotoPane {
 public:
  VideoOverlayPane(QWidget* parent, QSize displaySize, int compressionType, float aspect, mci::VideoBoard* board);
  // Thaws a frozen board and turns its video off.
  ~VideoOverlayPane() override;

  mci::VideoBoard* board() const { return board_; }
  void openVideo();
  // Tells the board where the pane is.
  void placeVideo();
  // Saves the board's frame through a temporary file into the pane's
  // picture; false, after telling the user, when that failed.
  bool grabFrame();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  double boardAspect() const;

  mci::VideoBoard* board_;
  bool opened_ = false;
};

class VideoBoardCaptureDialog : public CaptureDialog {
 public:
  static constexpr int kFirstPreset = 502;
  static constexpr int kPresetCount = 3;

  VideoBoardCaptureDialog(QWidget* parent, QSize layoutSize, const Filename& target, int compressionType,
                          QSize targetSize, mci::VideoBoard* board, bool fit);

  void onButton(int id) override;
  // The preset chosen last in this run (502-504).
  static int& rememberedPreset();

 protected:
  PhotoPane* makePane(QWidget* panel, QSize displaySize, int compressionType, float aspect) override;
  void takePicture() override;

 private:
  void buildPresets();
  void choosePreset(int id);
  void saveFrozen();
  void tellBoardError();

  mci::VideoBoard* board_;
  VideoOverlayPane* overlayPane_ = nullptr;
};
