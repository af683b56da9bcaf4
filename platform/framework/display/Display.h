// The displays: the drawing layer under the badge drawing, the design editor
// and printing. The program draws in device pixels with the Windows GDI
// model: rectangles exclude their right and bottom edge, pens may stroke
// inside the frame, fonts come from LOGFONT fields, text is Windows-1252.
#pragma once

#include "platform/framework/display/BarFace.h"
#include "platform/framework/display/LogFont.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPainter;
class QPaintDevice;
class QImage;
class QPrinter;
class QWidget;
class QPainterPath;
class QRect;

namespace win {
class ReplacementFile;
}

struct DisplayPoint {
  int32_t x = 0, y = 0;
  bool operator==(const DisplayPoint&) const = default;
};

struct DisplaySize {
  int32_t cx = 0, cy = 0;
  bool operator==(const DisplaySize&) const = default;
};

// Right and bottom are outside the rectangle.
struct DisplayRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  // Modulo 2^32 rather than overflowing for edges no drawing has.
  int32_t width() const { return static_cast<int32_t>(int64_t{right} - left); }
  int32_t height() const { return static_cast<int32_t>(int64_t{bottom} - top); }
  bool isEmpty() const { return right <= left || bottom <= top; }
  bool operator==(const DisplayRect&) const = default;
};

// The framework's colour: red, green, blue and a kind byte (0 plain RGB,
// 1 palette index, other values palette-relative RGB). Without palette
// screens every kind draws as its RGB value.
struct DisplayColor {
  uint8_t red = 0, green = 0, blue = 0, kind = 0;
  bool sameRgb(const DisplayColor& o) const {
    return red == o.red && green == o.green && blue == o.blue;
  }
  bool operator==(const DisplayColor&) const = default;
};

// Windows MulDiv: a * b / c rounded half away from zero; -1 when c is 0.
// Every measure of this layer converts with it.
int32_t mulDiv(int32_t a, int32_t b, int32_t c);

enum class PenStyle { Solid, InsideFrame, Null };
enum class BrushStyle { Solid, Hollow, DiagonalCross };
enum class RegionCombine { And, Or, Xor, Diff, Copy };

// A clip region: rectangles and rounded rectangles, combined.
class DisplayRegion {
 public:
  DisplayRegion();
  static DisplayRegion rect(const DisplayRect& r);
  // Corners are quarter ellipses of the given full ellipse size.
  static DisplayRegion roundRect(const DisplayRect& r, int ellipseWidth, int ellipseHeight);
  DisplayRegion(const DisplayRegion&);
  DisplayRegion& operator=(const DisplayRegion&);
  ~DisplayRegion();

  void combine(const DisplayRegion& other, RegionCombine mode);
  bool contains(DisplayPoint p) const;
  DisplayRect boundingBox() const;
  const QPainterPath& path() const { return *path_; }

 private:
  std::unique_ptr<QPainterPath> path_;
};

// A bitmap held in memory (32-bit RGB).
class DisplayBitmap {
 public:
  DisplayBitmap();
  DisplayBitmap(int width, int height, DisplayColor fill = {255, 255, 255, 0});
  DisplayBitmap(const DisplayBitmap&);
  DisplayBitmap& operator=(const DisplayBitmap&);
  ~DisplayBitmap();
  int width() const;
  int height() const;
  void setPixel(int x, int y, DisplayColor c);
  DisplayColor pixel(int x, int y) const;
  const QImage& image() const { return *image_; }
  QImage& image() { return *image_; }

 private:
  std::unique_ptr<QImage> image_;
};

struct TextMetrics {
  int32_t height = 0, ascent = 0, descent = 0, averageCharWidth = 0, maxCharWidth = 0;
  int32_t internalLeading = 0, externalLeading = 0;
};

class zDisplay;
class MemoryDisplay;

// Faces a design names that this machine lacks are replaced in this fixed
// order: the metric-compatible face of the named one (Arial and Helvetica:
// Liberation Sans; Arial Narrow: Liberation Sans Narrow; Times New Roman and
// Times: Liberation Serif; Courier New and Courier: Liberation Mono), then
// Liberation Sans, then DejaVu Sans, then the font system's own choice.
// Answers the face a font of `faceName` is made with.
std::string substituteFace(std::string_view faceName);

// A font made for one display from LOGFONT fields.
class DisplayFont {
 public:
  ~DisplayFont();
  const LogFont& logFont() const { return logFont_; }
  // The face the font really got: the bar-code face, or the family the
  // font system chose (see substituteFace).
  std::string actualFaceName() const;
  bool isBarFace() const { return barFace_ != nullptr; }

 private:
  friend class zDisplay;
  DisplayFont() = default;
  LogFont logFont_;
  struct Impl;
  // Shared by the fonts of one display made from the same fields.
  std::shared_ptr<Impl> impl_;
  std::shared_ptr<const BarFace> barFace_;
  int modulePixels_ = 1;
  int bearingPixels_ = 0;
  int cellHeight_ = 0;
};

class zDisplay {
 public:
  enum Kind : int32_t { kPlain = 0, kWindow = 1, kMemory = 2, kPrinter = 3 };

  virtual ~zDisplay();
  virtual Kind kind() const = 0;

  int32_t pixelsPerInchX() const { return dpiX_; }
  int32_t pixelsPerInchY() const { return dpiY_; }
  // The drawing surface in device pixels (the logical pixels of a surface
  // that keeps more pixels than it shows, see devicePixelRatio).
  virtual DisplaySize extent() const;
  // Pixels of the surface per device pixel of the drawing: above 1 on a
  // high-density screen, where a window keeps its image at the screen's own
  // pixels so that it is as crisp as the rest of the screen.
  virtual double devicePixelRatio() const { return 1.0; }
  // Device position of logical (0, 0).
  DisplayPoint origin() const { return origin_; }
  void setOrigin(DisplayPoint p) { origin_ = p; }
  // The clip area in logical coordinates (the surface when nothing clips).
  DisplayRect clipBox() const;

  // Measures (rounded with mulDiv).
  int32_t designToPixelsX(int32_t hundredths) const { return mulDiv(hundredths, dpiX_, 100); }
  int32_t designToPixelsY(int32_t hundredths) const { return mulDiv(hundredths, dpiY_, 100); }
  int32_t fineToPixelsX(int32_t thousandths) const { return mulDiv(thousandths, dpiX_, 1000); }
  int32_t fineToPixelsY(int32_t thousandths) const { return mulDiv(thousandths, dpiY_, 1000); }
  int32_t pointsToPixelsX(int32_t tenthsOfPoint) const { return mulDiv(tenthsOfPoint, dpiX_, 720); }
  int32_t pointsToPixelsY(int32_t tenthsOfPoint) const { return mulDiv(tenthsOfPoint, dpiY_, 720); }

  // Drawing happens between lock and unlock (nested locks count).
  void lock();
  void unlock();

  // Pens, brushes, text attributes.
  void setPen(PenStyle style, DisplayColor color = {}, int width = 1);
  void setBrush(BrushStyle style, DisplayColor color = {});
  void setTextColor(DisplayColor c) { textColor_ = c; }
  DisplayColor textColor() const { return textColor_; }
  void setTransparentBackground(bool transparent) { transparentBackground_ = transparent; }
  bool transparentBackground() const { return transparentBackground_; }
  void setBackgroundColor(DisplayColor c) { backgroundColor_ = c; }
  // Top (default) or baseline alignment of text, and whether text starts at
  // and advances the current position.
  void setTextAlign(bool baseline, bool updateCurrentPosition = false);
  DisplayPoint currentPosition() const { return current_; }
  void moveTo(DisplayPoint p) { current_ = p; }

  // Shapes, drawn with the current pen and brush.
  void fillRect(const DisplayRect& r, DisplayColor color);
  void rectangle(const DisplayRect& r);
  void roundRect(const DisplayRect& r, int ellipseWidth, int ellipseHeight);
  void ellipse(const DisplayRect& r);
  void polygon(const std::vector<DisplayPoint>& points);
  void lineTo(DisplayPoint p);

  // XOR outlines for interactive frames: drawing twice restores the pixels.
  // Only screen images have raster operations; printers ignore them.
  void xorFrame(const DisplayRect& r);
  void xorLine(DisplayPoint from, DisplayPoint to);

  // Clipping: null selects no clip.
  void selectClipRegion(const DisplayRegion* region);

  // Fonts and text.
  static bool registerFontFile(const std::string& path);
  // Whether a font of this face exists (bar-code faces included).
  bool faceExists(std::string_view faceName) const;
  std::unique_ptr<DisplayFont> createFont(const LogFont& lf) const;
  // Selects a font (null: the default font); answers the previous one.
  const DisplayFont* selectFont(const DisplayFont* font);
  const DisplayFont* selectedFont() const { return font_; }
  void textOut(int32_t x, int32_t y, std::string_view text);
  DisplaySize textExtent(std::string_view text) const;
  TextMetrics textMetrics() const;

  // Bitmaps: nearest-neighbour stretching; the key colour is left out.
  void stretchBitmap(const DisplayBitmap& bitmap, const DisplayRect& dst, const DisplayRect& src);
  void transparentBitmap(const DisplayBitmap& bitmap, const DisplayRect& dst, const DisplayRect& src,
                         DisplayColor key);
  // Copies (or stretches, nearest neighbour) part of a memory display.
  void stretchDisplay(const MemoryDisplay& source, const DisplayRect& dst, const DisplayRect& src);

  // What drawing code changes on a display and must give back: pen, brush,
  // text colour and mode, alignment, current position, font and clip.
  struct State {
    PenStyle penStyle;
    DisplayColor penColor;
    int penWidth;
    BrushStyle brushStyle;
    DisplayColor brushColor;
    DisplayColor textColor;
    DisplayColor backgroundColor;
    bool transparentBackground;
    bool alignBaseline;
    bool updateCurrentPosition;
    DisplayPoint current;
    DisplayPoint origin;
    const DisplayFont* font;
    std::shared_ptr<const DisplayRegion> clip;
  };
  State state() const;
  void restoreState(const State& state);

  // Palettes answer 0: there are no palette screens.
  int realizePalette() { return 0; }

  // An object a higher layer ties to this display (its zoom device); it
  // lives as long as the display.
  std::shared_ptr<void>& attachment() { return attachment_; }

 protected:
  zDisplay(int dpiX, int dpiY);
  virtual QPaintDevice* device() = 0;
  virtual void afterUnlock() {}
  // A printer keeps one painter from the first lock to the end of the
  // document, since ending a painter ends a printer's job.
  virtual bool keepsPainter() const { return false; }
  QPainter& painter();
  // Ends the painter whatever the lock count (a printer's end of document).
  bool endPainter();
  bool painting() const;
  bool locked() const { return lockCount_ > 0; }
  int dpiX_, dpiY_;

 private:
  void applyClip();
  // The surface in logical coordinates.
  QRect surface() const;
  void drawScaled(const QImage& image, const DisplayRect& dst, const DisplayRect& src);
  void frameBands(const DisplayRect& r);
  void drawBarText(int32_t x, int32_t y, std::string_view text);
  std::unique_ptr<DisplayFont> makeFont(const LogFont& lf) const;
  struct PaintState;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<DisplayFont> defaultFont_;
  // Fonts made before, by their fields: layout makes the same font often.
  struct FontCache;
  std::unique_ptr<FontCache> fontCache_;
  // Pictures scaled before, by picture, part and size: a logo, or the badge
  // on a repaint, is drawn at the same size again and again.
  struct ScaledCache;
  std::unique_ptr<ScaledCache> scaledCache_;
  ScaledCache& scaledCache();
  int lockCount_ = 0;
  DisplayPoint origin_;
  DisplayPoint current_;
  PenStyle penStyle_ = PenStyle::Solid;
  DisplayColor penColor_{};
  int penWidth_ = 1;
  BrushStyle brushStyle_ = BrushStyle::Solid;
  DisplayColor brushColor_{255, 255, 255, 0};
  DisplayColor textColor_{};
  DisplayColor backgroundColor_{255, 255, 255, 0};
  bool transparentBackground_ = false;
  bool alignBaseline_ = false;
  bool updateCurrentPosition_ = false;
  const DisplayFont* font_ = nullptr;
  std::unique_ptr<DisplayRegion> clip_;
  std::shared_ptr<void> attachment_;
};

// Holds a lock for a scope.
class DisplayLock {
 public:
  explicit DisplayLock(zDisplay& display) : display_(display) { display_.lock(); }
  ~DisplayLock() { display_.unlock(); }
  DisplayLock(const DisplayLock&) = delete;
  DisplayLock& operator=(const DisplayLock&) = delete;

 private:
  zDisplay& display_;
};

// Gives the display back its state (pen, brush, text attributes, font,
// clip, origin) at the end of a scope, as QPainter::save() and restore() do.
class DisplayStateScope {
 public:
  explicit DisplayStateScope(zDisplay& display) : display_(display), saved_(display.state()) {}
  ~DisplayStateScope() { display_.restoreState(saved_); }
  DisplayStateScope(const DisplayStateScope&) = delete;
  DisplayStateScope& operator=(const DisplayStateScope&) = delete;

 private:
  zDisplay& display_;
  zDisplay::State saved_;
};

// A QImage at a settable resolution. With a pixel ratio above 1 the image
// holds that many pixels per device pixel and draws at its device size.
class MemoryDisplay : public zDisplay {
 public:
  MemoryDisplay(int width, int height, int dpi, DisplayColor fill = {255, 255, 255, 0}, double pixelRatio = 1.0);
  ~MemoryDisplay() override;
  Kind kind() const override { return kMemory; }
  DisplaySize extent() const override { return size_; }
  double devicePixelRatio() const override { return pixelRatio_; }
  // The image pixel at the top-left corner of device pixel (x, y).
  DisplayColor pixel(int x, int y) const;
  bool savePng(const std::string& path) const;
  const QImage& image() const { return *image_; }
 protected:
  QPaintDevice* device() override;
  std::unique_ptr<QImage> image_;

 private:
  DisplaySize size_;
  double pixelRatio_;
};

// A window's display: paints into an off-screen image that the window shows.
class WindowDisplay : public MemoryDisplay {
 public:
  // The window is optional; tests draw without one. `dpi` 0 takes the
  // screen's logical resolution; `pixelRatio` 0 the pixel ratio of the
  // window's screen (of the primary screen without a window).
  WindowDisplay(int width, int height, int dpi = 0, QWidget* window = nullptr, double pixelRatio = 0);
  Kind kind() const override { return kWindow; }
  QWidget* window() const { return window_; }

 protected:
  void afterUnlock() override;

 private:
  QWidget* window_;
};

// The name of the printer that writes PDF files: always there, so that
// printing never depends on an installed printer.
inline constexpr const char* kPdfPrinterName = "PDF File";

// The printer a print run uses: a CUPS queue by name, or the PDF file
// printer (which writes `outputFile`). Sizes of 0 take the printer's own.
struct PrinterSettings {
  std::string name{};
  std::string outputFile{};  // the PDF file printer only
  int orientation = 1;       // 1 portrait, 2 landscape
  int copies = 1;
  int dpi = 0;
  double pageWidthInches = 0, pageHeightInches = 0;  // portrait measures
  // The unprintable edges of the PDF file printer, in inches (left, top,
  // right, bottom); a queue reports its own.
  double margins[4] = {0, 0, 0, 0};
};

// A printer, through QPrinter; with an output file name it writes PDF.
class PrinterDisplay : public zDisplay {
 public:
  // The whole page is the drawing surface; logical (0, 0) is its corner.
  PrinterDisplay(const std::string& pdfPath, int dpi, double pageWidthInches, double pageHeightInches);
  // As Windows printers are: the surface is the printable area, and
  // logical (0, 0) its top-left corner.
  explicit PrinterDisplay(const PrinterSettings& settings);
  ~PrinterDisplay() override;
  Kind kind() const override { return kPrinter; }
  const PrinterSettings& settings() const { return settings_; }
  // The queue's name, or the PDF file printer's.
  std::string deviceName() const;
  // Whether the printer can take a job (the queue exists).
  bool isValid() const;
  // The printable area's corner on the physical page, and the page, in
  // device pixels (GETPRINTINGOFFSET and GETPHYSPAGESIZE).
  DisplayPoint printingOffset() const;
  DisplaySize physicalPageSize() const;
  void setOrientation(int orientation);
  void setCopies(int copies);
  void setOutputFile(const std::string& path);
  // Starts the document (StartDoc): false when the printer refuses it
  // (for a PDF file: when its folder takes no new file).
  bool startDocument(const std::string& documentName);
  // Ends the document without sending it where the printer allows
  // (ABORTDOC); an older PDF file of the name stays as it was.
  void abortDocument();
  bool startPage();
  // Ends the document: a PDF file is written beside its place and takes
  // it only once it is complete; false when anything failed, and the older
  // file of that name stays as it was.
  bool endDocument();
  // Why the PDF file could not be made or written (empty: no such failure).
  const std::string& outputError() const { return outputError_; }
  // Raw bytes for the printer (magnetic-stripe data), kept per page and
  // written beside the output file as "<file>.passthrough".
  void passthrough(std::string_view bytes);
  const std::vector<std::string>& passthroughPages() const { return passthrough_; }

 protected:
  QPaintDevice* device() override;
  bool keepsPainter() const override { return true; }

 private:
  void applySettings();
  void askForColour();
  // Makes the new PDF file beside `path` for the printer to write.
  void prepareOutput(const std::string& path);
  bool finishOutput(bool written);
  std::unique_ptr<QPrinter> printer_;
  PrinterSettings settings_;
  std::string path_;
  std::unique_ptr<win::ReplacementFile> output_;
  std::string outputError_;
  std::vector<std::string> passthrough_;
  bool pageOpen_ = false;
};
