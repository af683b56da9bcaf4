// Rectangle Parameters: edits one rectangle of a design, or
// the background of a side, with the option page of its content kind. The
// dialog works on its own copies; the rectangle changes only when OK stores
// every value into it.
#pragma once

#include "design/RectangleParameters.h"
#include "foundation/Filename.h"
#include "platform/framework/Dialog.h"

#include <functional>
#include <memory>
#include <optional>

class BadgeDescriptor;
class MeasureEdit;
class PhotoStore;

struct RectParamsServices {
  // The open badge database's descriptor, whose photo holders the photo
  // page offers, and its photo store, which purges the unused ones; none
  // without an open database.
  BadgeDescriptor* descriptor = nullptr;
  PhotoStore* photos = nullptr;
  // Takes a picture into `target` at `size` (1/100 inch) with the capture
  // the program set up; answers the file it saved, or none.
  std::function<std::optional<zString>(const Filename& target, StreamSize size)> capture;
};

class RectParamsDialog : public fw::Dialog {
 public:
  // `reference`: for a rectangle the card's area, for a background the
  // smallest rectangle that holds every rectangle of the side (or none).
  // `photoHolders` lets the photo page choose among the database's holders.
  RectParamsDialog(QWidget* parent, DataRectangle& rect, bool background, const cRect* reference, int photoHolders,
                   RectParamsServices services);
  ~RectParamsDialog() override;

  // Runs the dialog; true when OK stored the values into the rectangle.
  bool edit();

  const RectangleParameters& values() const { return values_; }
  // The page of the current kind (none for kinds without options).
  fw::Dialog* page() const { return page_; }
  // The picture the bitmap page shows; none when no file could be read.
  const DibImage* preview() const { return preview_.get(); }

  void onButton(int id) override;

 private:
  class SamplePane;
  class PreviewPane;

  void buildPage();
  void storePage();
  void removePage();
  void updateStates();
  void kindChosen(int index);
  void borderClicked();
  void chooseColour(DisplayColor& colour);
  // Text page.
  void chooseFont();
  // Bar-code page.
  void fillCheckOptions(int symbology);
  // Bitmap page.
  void loadPreview();
  void showPreview();
  void browse();
  void acquire();
  void setAspect(bool width);
  // Photo page.
  void fillHolders();
  void purgeHolders();
  uint32_t holderKeyOnOk();
  void storeOnOk();

  DataRectangle& rect_;
  const cRect* reference_;
  int photoHolders_;
  RectParamsServices services_;
  RectangleParameters values_;
  fw::Dialog* page_ = nullptr;
  int pageKind_ = -2;
  std::unique_ptr<DibImage> preview_;
  zString lastLoaded_;
  uint32_t photoKey_ = 0;
  zString holderName_;
  bool building_ = false;
};

// The folder Browse starts in: the one last chosen through it in this run.
zString& lastBitmapBrowseFolder();
