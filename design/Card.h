// A badge design: card type and size, a background for each side and the
// rectangles in drawing order (the first is drawn first, at the bottom).
#pragma once

#include "design/DataRectangle.h"

#include <array>
#include <functional>
#include <vector>

class LoadedBadge;

enum CardType : int32_t {
  kVerticalCreditCard = 0,
  kHorizontalCreditCard = 1,
  kVerticalIbmCard = 2,
  kHorizontalIbmCard = 3,
  kAllPhotoVertical = 4,
  kAllPhotoHorizontal = 5,
  kUserSizeBadge = 6,
  kVerticalCr100Card = 7,
  kHorizontalCr100Card = 8,
  kCardTypeCount = 9,
};

using CardSizeTable = std::array<StreamSize, kCardTypeCount>;

// The process's card size table, copied into every Card; entry 6 is the
// custom size, set at start-up.
CardSizeTable& cardSizeTable();

class Card : public zStorable {
  DECLARE_STORABLE(Card)

 public:
  // Asks the user for the custom card size; false when cancelled.
  using CustomSizeDialog = std::function<bool(StreamSize& size)>;

  Card();
  // A new design of the type; a custom-size design asks `askCustomSize`
  // (without one, or when cancelled, the custom size stays as it is).
  explicit Card(int32_t cardType, const CustomSizeDialog& askCustomSize = {});
  Card(const Card& other);
  Card& operator=(const Card& other) {
    assign(other);
    return *this;
  }
  ~Card() override;

  std::vector<DataRectangle*> rectangles;  // owned
  CardSizeTable sizes;
  DataRectangle* front = nullptr;  // owned
  DataRectangle* back = nullptr;   // owned
  int32_t cardType = 0;
  int32_t modified = 0;
  int32_t loaded = 0;
  int32_t showBack = 0;  // the side a design window or view shows

  void assign(const Card& other);

  StreamSize size() const;
  zString cardTypeName() const;
  static int cardTypeNameId(int32_t cardType);

  void setBackground(DataRectangle* rect, int backFlag);
  // Appends a rectangle the Card then owns.
  void addRectangle(DataRectangle* rect) { rectangles.push_back(rect); }
  void removeRectangle(DataRectangle* rect);
  void bringToTop(DataRectangle* rect);
  void sendToBack(DataRectangle* rect);
  DataRectangle* rectangleAt(StreamPoint p, int textOnly) const;
  DataRectangle* hitRectangle(StreamPoint p, int& code, int32_t tolerance) const;
  DataRectangle* nextRectangle(const DataRectangle* current, int forward) const;
  void boundingBox(cRect& out) const;
  void offsetRectangles(int32_t dx, int32_t dy);
  DataRectangle* findRectangleOfKind(int32_t kind) const;
  DataRectangle* findPhotoRectangle(uint32_t key) const;
  int usesPhotoKey(uint32_t key) const;
  int clearMergeTexts();
  void clearPhotoKeys();
  // The pictures of every rectangle, found where stored or beside the design
  // in `folder`; answers the names of those found nowhere.
  std::vector<zString> resolveBitmapPaths(const zString& folder);

  void persist(ObjectStream& stream) override;

  // Starts reading the photos a side will load for the record.
  void readAheadPhotos(PhotoReadAhead& readAhead, int32_t side, BadgeRecord* record) const;
  // Draws a side on the display in a drawing mode with the record's data
  // loaded for it; the flag goes to the listed rectangles.
  void draw(zDisplay& display, int32_t side, int32_t mode, int32_t flag, const LoadedBadge* loaded) const;
  // No palette screens here: nothing to realise.
  int realizePalette(zDisplay&, int) { return 0; }

  // What reading a template file found wrong, for a window to tell.
  struct FileProblems {
    bool unreadable = false;               // the file itself could not be read (26012)
    std::vector<zString> missingPictures;  // pictures found nowhere
  };
  // Reads a template file; null after a failure.
  static std::unique_ptr<Card> loadDesignFile(const zString& path, FileProblems* problems = nullptr);
  // Writes a template file: one reference to the Card. False when the
  // file could not be written.
  bool saveDesignFile(const zString& path) const;

  // The first form had no version number and no back background.
  static constexpr int32_t kCardFrontOnly = 1;
  static constexpr int32_t kVersion = 3;
  static constexpr const char* kHeader = "Marquellinor Badge Design File";
  static constexpr const char* kHeaderVersion1 = "Marquellinor Card Design File";

 private:
  void deleteContents();
  bool shownSide(const DataRectangle* r) const { return r && r->side == showBack; }
};
