// The common window of the capture kinds: a modal window centred on the
// screen, a column of four buttons at the right (Cancel, the kind's action,
// Save, Help) and the picture pane in the middle. The caller reads
// accepted() once the constructor has returned: it is set only when a
// photo was saved.
#pragma once

#include "foundation/Filename.h"
#include "windows/capture/PhotoPane.h"
#include "platform/framework/Dialog.h"
#include "resources/Ids.h"

#include <QSize>

#include <vector>

class QFrame;
class QPushButton;

class CaptureDialog : public fw::Dialog {
 public:
  // Button ids.
  static constexpr int kCancel = 2;
  static constexpr int kAction = 500;
  static constexpr int kSave = 501;
  static constexpr int kHelp = 9;

  ~CaptureDialog() override;

  bool accepted() const { return accepted_; }
  PhotoPane* pane() const { return pane_; }
  // The target as saved (its extension follows the compression type).
  const Filename& target() const { return target_; }
  QSize displaySize() const { return display_; }

  void onButton(int id) override;

 protected:
  // `layoutSize` is the window's size; `targetSize` the photo area (only
  // its aspect and that both sides are at least 1 matter).
  CaptureDialog(QWidget* parent, QSize layoutSize, const Filename& target, int compressionType, QSize targetSize,
                bool fit);

  // Builds the window of a kind: caption, buttons, a strip of
  // `stripHeight` pixels along the bottom (none when 0) and (through
  // makePane) its pane. False, after telling the user, when the target has
  // no area.
  bool build(int captionId, int actionCaptionId, const std::vector<int>& measuredCaptions, int stripHeight = 0);
  // The bottom strip the kind puts its own controls in, or null.
  QWidget* strip() const { return strip_; }
  virtual PhotoPane* makePane(QWidget* panel, QSize displaySize, int compressionType, float aspect) = 0;
  // The kind's action: a scan or a picture file into the pane.
  virtual void takePicture() = 0;
  virtual int helpContext() const { return ids::help::kCapturingPhoto; }
  // Shows the window, takes the first picture and runs modally.
  void start();
  // After a new picture (or none): the pane takes the picture's aspect and
  // a new crop frame; Save follows whether there is a picture.
  void afterPicture();
  void enableButtons(bool enabled);
  // The pane takes the picture's size as the display size when it differs.
  void adaptToPicture(PictureSize size);
  void setFit(bool fit) { fit_ = fit; }
  void setDisplaySize(QSize size) { display_ = size; }
  void setAccepted(bool accepted) { accepted_ = accepted; }
  // The capture-window save: the folder made when missing, the pane's save,
  // the user told of a failure. Answers the accepted flag it set.
  bool save();

 private:
  void fitDisplayArea();
  void placePane();

  Filename target_;
  int compressionType_;
  QSize targetSize_;
  bool fit_;
  bool accepted_ = false;
  QSize display_;
  QSize centre_;
  int columnWidth_ = 60;
  QWidget* centreArea_ = nullptr;
  QWidget* strip_ = nullptr;
  QFrame* panel_ = nullptr;
  PhotoPane* pane_ = nullptr;
  std::vector<QPushButton*> buttons_;
};
