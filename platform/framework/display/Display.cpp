/*
 * Draws shapes, text, bar codes and pictures on memory images, windows and printers through one
 * set of calls on a Qt painter. A drawing call takes a lock, which opens the painter; applyClip
 * then sets origin and clip, and the current pen, brush and font are used. Releasing the outermost
 * lock closes the painter, unless the display keeps it. Printers get fills drawn slightly smaller,
 * or shapes rasterised here, so that paper and screen agree. A printed document runs from
 * startDocument through startPage to endDocument, which checks and commits the PDF file.
 */
#include "platform/framework/display/Display.h"
#include "platform/framework/display/QueueColour.h"

#include "platform/codepage/Cp1252.h"
#include "platform/win/FileSystem.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QPrintEngine>
#include <QPrinterInfo>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <map>

// Computes a * b / c in 64 bits and rounds halves away from zero, working on magnitudes and
// putting the sign back last. mulDiv(5, 1, 2) is (5 + 1) / 2 = 3 and mulDiv(-5, 1, 2) is -3. A
// zero divisor gives -1.
int32_t mulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t product = static_cast<int64_t>(a) * b;
  const int64_t magnitude = (std::llabs(product) + std::llabs(static_cast<int64_t>(c)) / 2) /
                            std::llabs(static_cast<int64_t>(c));
  return static_cast<int32_t>(((product < 0) != (c < 0)) ? -magnitude : magnitude);
}

namespace {

QColor toQColor(DisplayColor c) { return QColor(c.red, c.green, c.blue); }

// right and bottom lie just outside the rectangle. QRect is built from width and height, because
// its own right() is the last column inside.
QRect toQRect(const DisplayRect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

QString fromCp1252(std::string_view text) {
  return QString::fromStdString(cp1252::toUtf8(text));
}

// Callers may give corners in either order; the code below counts on widths and heights that are
// not negative.
DisplayRect normalized(DisplayRect r) {
  if (r.right < r.left) std::swap(r.left, r.right);
  if (r.bottom < r.top) std::swap(r.top, r.bottom);
  return r;
}

}  // namespace

namespace {
// The rectangle a path encloses when it is one axis-aligned rectangle: a
// move and four lines through the four distinct corners of its bounds, each
// line keeping x or y (a rectangle traced in either direction).
bool enclosedRect(const QPainterPath& path, QRectF& out) {
  // A closed rectangle has five elements: the move to the first corner and four lines, the last
  // one back to the start.
  if (path.elementCount() != 5) return false;
  std::array<QPointF, 5> p;
  for (int i = 0; i < 5; ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (i == 0 ? !e.isMoveTo() : !e.isLineTo()) return false;
    p[static_cast<std::size_t>(i)] = e;
  }
  if (p[4] != p[0]) return false;
  // The fifth point repeats the first, so four points give the bounds.
  const QRectF bounds = QPolygonF({p[0], p[1], p[2], p[3]}).boundingRect();
  const auto corner = [&](const QPointF& q) {
    return (q.x() == bounds.left() || q.x() == bounds.right()) && (q.y() == bounds.top() || q.y() == bounds.bottom());
  };
  for (std::size_t i = 0; i < 4; ++i) {
    // A corner must lie on the bounds in both directions, and a line to the next point must keep x
    // or y; a diagonal changes both and fails.
    if (!corner(p[i]) || (p[i].x() != p[i + 1].x() && p[i].y() != p[i + 1].y())) return false;
    // Rules out a path that runs back and forth over the same corners. In an empty rectangle
    // corners coincide anyway, so the test is skipped there.
    if (bounds.width() > 0 && bounds.height() > 0)
      for (std::size_t j = 0; j < i; ++j)
        if (p[i] == p[j]) return false;
  }
  out = bounds;
  return true;
}
}  // namespace

// ---- regions ---------------------------------------------------------------

DisplayRegion::DisplayRegion() : path_(std::make_unique<QPainterPath>()) {}
DisplayRegion::DisplayRegion(const DisplayRegion& o) : path_(std::make_unique<QPainterPath>(*o.path_)) {}
DisplayRegion& DisplayRegion::operator=(const DisplayRegion& o) {
  *path_ = *o.path_;
  return *this;
}
DisplayRegion::~DisplayRegion() = default;

DisplayRegion DisplayRegion::rect(const DisplayRect& r) {
  DisplayRegion region;
  region.path_->addRect(toQRect(normalized(r)));
  return region;
}

DisplayRegion DisplayRegion::roundRect(const DisplayRect& r, int ellipseWidth, int ellipseHeight) {
  DisplayRegion region;
  // The caller gives the full size of the corner ellipse and Qt wants radii: an ellipse 20 wide
  // gives a radius of 10.
  region.path_->addRoundedRect(QRectF(toQRect(normalized(r))), ellipseWidth / 2.0, ellipseHeight / 2.0);
  return region;
}

void DisplayRegion::combine(const DisplayRegion& other, RegionCombine mode) {
  // Two rectangles meet in a rectangle: no path arithmetic needed.
  QRectF mine, theirs;
  if (mode == RegionCombine::And && enclosedRect(*path_, mine) && enclosedRect(*other.path_, theirs)) {
    *path_ = QPainterPath();
    // Rectangles that do not overlap leave the path empty, so the region then contains no point.
    const QRectF common = mine.intersected(theirs);
    if (!common.isEmpty()) path_->addRect(common);
    return;
  }
  // General shapes use Qt's path arithmetic; the result replaces this region, and the other one is
  // not changed.
  switch (mode) {
    case RegionCombine::And: *path_ = path_->intersected(*other.path_); break;
    case RegionCombine::Or: *path_ = path_->united(*other.path_); break;
    case RegionCombine::Diff: *path_ = path_->subtracted(*other.path_); break;
    case RegionCombine::Xor:
      *path_ = path_->united(*other.path_).subtracted(path_->intersected(*other.path_));
      break;
    case RegionCombine::Copy: *path_ = *other.path_; break;
  }
}

// Tests the middle of the pixel, so that edges are clear: in a rectangle from 0 to 10, pixel 9 is
// tested at 9.5 and is inside, pixel 10 at 10.5 and is outside.
bool DisplayRegion::contains(DisplayPoint p) const { return path_->contains(QPointF(p.x + 0.5, p.y + 0.5)); }

DisplayRect DisplayRegion::boundingBox() const {
  // Rounds outwards to whole pixels. Right and bottom are computed from the size, since
  // QRect::right() would be one less.
  const QRect r = path_->boundingRect().toAlignedRect();
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// ---- bitmaps ---------------------------------------------------------------

DisplayBitmap::DisplayBitmap() : image_(std::make_unique<QImage>()) {}
DisplayBitmap::DisplayBitmap(int width, int height, DisplayColor fill)
    : image_(std::make_unique<QImage>(width, height, QImage::Format_RGB32)) {
  image_->fill(toQColor(fill));
}
// Copying a QImage shares the pixels until one of the two is changed, so copies of a bitmap cost
// little.
DisplayBitmap::DisplayBitmap(const DisplayBitmap& o) : image_(std::make_unique<QImage>(*o.image_)) {}
DisplayBitmap& DisplayBitmap::operator=(const DisplayBitmap& o) {
  *image_ = *o.image_;
  return *this;
}
DisplayBitmap::~DisplayBitmap() = default;
int DisplayBitmap::width() const { return image_->width(); }
int DisplayBitmap::height() const { return image_->height(); }
// x and y must lie within the bitmap; nothing is clipped here.
void DisplayBitmap::setPixel(int x, int y, DisplayColor c) { image_->setPixel(x, y, toQColor(c).rgb()); }
DisplayColor DisplayBitmap::pixel(int x, int y) const {
  const QRgb v = image_->pixel(x, y);
  return {static_cast<uint8_t>(qRed(v)), static_cast<uint8_t>(qGreen(v)), static_cast<uint8_t>(qBlue(v)), 0};
}

// ---- fonts -----------------------------------------------------------------

struct DisplayFont::Impl {
  QFont font;
  // Metrics on the device last measured on, made once: text layout measures
  // the same font many times.
  const QFontMetrics& metricsOn(QPaintDevice* device) {
    // Font metrics depend on the device's resolution, so another device needs new ones.
    if (!metrics || metricsDevice != device) {
      metrics = std::make_unique<QFontMetrics>(font, device);
      metricsDevice = device;
      // The kept advances were measured on the old device and go with its metrics.
      advances.clear();
    }
    return *metrics;
  }
  // Layout measures a line and then draws it, each measuring the same text:
  // the advances of texts measured before are kept.
  int advanceOn(QPaintDevice* device, std::string_view text) {
    const QFontMetrics& m = metricsOn(device);
    if (const auto found = advances.find(text); found != advances.end()) return found->second;
    constexpr std::size_t kMostAdvances = 256;
    // Bounds the memory: at 256 texts the whole list is dropped and filled again.
    if (advances.size() >= kMostAdvances) advances.clear();
    const int advance = m.horizontalAdvance(fromCp1252(text));
    advances.emplace(std::string(text), advance);
    return advance;
  }
  std::unique_ptr<QFontMetrics> metrics;
  QPaintDevice* metricsDevice = nullptr;
  // Keyed by the text in its Windows-1252 bytes; std::less<> finds a string_view without a copy.
  std::map<std::string, int, std::less<>> advances;
};

namespace {
// Changes when a font file is registered: faces found before may differ.
int fontFilesGeneration = 0;
}  // namespace

// A few recent scalings. An image's cache key changes whenever its pixels
// do, so a hit is always the picture as it is now.
struct zDisplay::ScaledCache {
  struct Entry {
    qint64 key;
    QRect source;
    QSize size;
    QImage scaled;
  };
  static constexpr std::size_t kEntries = 4;
  std::vector<Entry> entries;  // most recent last

  QImage scaled(const QImage& image, const QRect& source, const QSize& size) {
    const qint64 key = image.cacheKey();
    // A hit needs the same pixels, the same part and the same target size.
    const auto hit = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
      return e.key == key && e.source == source && e.size == size;
    });
    if (hit != entries.end()) {
      // Moves the hit to the end and keeps the order of the others: hitting A in A B C gives B C
      // A.
      std::rotate(hit, hit + 1, entries.end());
      return entries.back().scaled;
    }
    // The whole picture is used as it is, which shares its pixels instead of copying them.
    const QImage part = source == image.rect() ? image : image.copy(source);
    // Nearest neighbour scaling makes no mixed colours at edges.
    QImage result = part.size() == size ? part : part.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The front entry is the one unused for the longest time.
    if (entries.size() >= kEntries) entries.erase(entries.begin());
    entries.push_back({key, source, size, result});
    return result;
  }
};

zDisplay::ScaledCache& zDisplay::scaledCache() {
  if (!scaledCache_) scaledCache_ = std::make_unique<ScaledCache>();
  return *scaledCache_;
}

struct zDisplay::FontCache {
  // The fields a font is made from, the escapement and orientation aside.
  using Key = std::tuple<QPaintDevice*, std::string, int32_t, int32_t, int32_t, uint8_t, uint8_t, uint8_t>;
  // The face name may fill its array without an ending zero, so strnlen limits the read to the
  // array.
  static Key keyOf(QPaintDevice* device, const LogFont& lf) {
    return {device, std::string(lf.faceName, strnlen(lf.faceName, sizeof lf.faceName)), lf.height, lf.width,
            lf.weight, lf.italic, lf.underline, lf.strikeOut};
  }
  // Remembers the count of font file registrations at the cache's creation; createFont drops the
  // cache once the two differ.
  int generation = fontFilesGeneration;
  std::map<Key, std::unique_ptr<DisplayFont>> made;
};

DisplayFont::~DisplayFont() = default;

namespace {

// Faces of this machine, found without regard to case; forgotten when a
// font file is registered.
std::vector<QString>& knownFamilies() {
  static std::vector<QString> families;
  // Filled when empty, so clearing the list is enough to have it read again.
  if (families.empty())
    for (const QString& f : QFontDatabase::families()) families.push_back(f);
  return families;
}

bool familyExists(const QString& wanted) {
  const auto& families = knownFamilies();
  return std::any_of(families.begin(), families.end(),
                     [&](const QString& f) { return f.compare(wanted, Qt::CaseInsensitive) == 0; });
}

}  // namespace

// Picks the face to draw with in four steps: the wanted face if it exists, a listed twin if that
// is installed, a general sans-serif face, and last the wanted name itself, which leaves the
// choice to Qt.
std::string substituteFace(std::string_view faceName) {
  const QString wanted = fromCp1252(faceName);
  if (findBarFace(faceName) || familyExists(wanted)) return std::string(faceName);
  struct Substitute {
    const char *face, *metricTwin;
  };
  static const Substitute kTwins[] = {
      {"Arial", "Liberation Sans"},       {"Helvetica", "Liberation Sans"},
      {"Arial Narrow", "Liberation Sans Narrow"}, {"Times New Roman", "Liberation Serif"},
      {"Times", "Liberation Serif"},      {"Courier New", "Liberation Mono"},
      {"Courier", "Liberation Mono"}};
  // A twin that is not installed is passed over, and the general faces below are tried.
  for (const Substitute& s : kTwins)
    if (wanted.compare(QLatin1String(s.face), Qt::CaseInsensitive) == 0 && familyExists(QLatin1String(s.metricTwin)))
      return s.metricTwin;
  for (const char* general : {"Liberation Sans", "DejaVu Sans"})
    if (familyExists(QLatin1String(general))) return general;
  return std::string(faceName);
}

std::string DisplayFont::actualFaceName() const {
  if (barFace_) return barFace_->name;
  // Asks QFontInfo, because the family Qt really uses can differ from the one set on the font.
  return cp1252::fromUtf8(QFontInfo(impl_->font).family().toStdString());
}

bool zDisplay::registerFontFile(const std::string& path) {
  // Emptied before the new file is loaded; the next question about a face reads the list again
  // with the new families in it.
  knownFamilies().clear();
  // Makes the font caches of existing displays stale, as a font may now resolve to another face.
  ++fontFilesGeneration;
  return QFontDatabase::addApplicationFont(QString::fromStdString(path)) >= 0;
}

bool zDisplay::faceExists(std::string_view faceName) const {
  return findBarFace(faceName) || familyExists(fromCp1252(faceName));
}

// Returns a new font object on each call, while the costly parts come from the cache and are
// shared. Fonts that differ only in escapement or orientation therefore measure through the same
// metrics.
std::unique_ptr<DisplayFont> zDisplay::createFont(const LogFont& lf) const {
  auto& cache = const_cast<zDisplay*>(this)->fontCache_;
  // Also starts afresh after a font file was registered.
  if (!cache || cache->generation != fontFilesGeneration) cache = std::make_unique<FontCache>();
  constexpr std::size_t kMostFonts = 64;
  // Fonts handed out earlier keep their shared parts alive, so the cache can be emptied at any
  // time.
  if (cache->made.size() >= kMostFonts) cache->made.clear();
  // try_emplace puts in a null pointer for a new key, which the next line fills.
  auto [entry, isNew] = cache->made.try_emplace(FontCache::keyOf(const_cast<zDisplay*>(this)->device(), lf));
  if (isNew) entry->second = makeFont(lf);
  const DisplayFont& made = *entry->second;
  std::unique_ptr<DisplayFont> font(new DisplayFont);
  // Taken from the request and not from the cached font, whose escapement and orientation may be
  // different.
  font->logFont_ = lf;
  font->impl_ = made.impl_;
  font->barFace_ = made.barFace_;
  font->modulePixels_ = made.modulePixels_;
  font->bearingPixels_ = made.bearingPixels_;
  font->cellHeight_ = made.cellHeight_;
  return font;
}

// Turns a font request into either a bar face with sizes in pixels or a Qt font. A positive height
// means the cell from ascent to descent, a negative one the character height.
std::unique_ptr<DisplayFont> zDisplay::makeFont(const LogFont& lf) const {
  std::unique_ptr<DisplayFont> font(new DisplayFont);
  font->logFont_ = lf;
  font->impl_ = std::make_shared<DisplayFont::Impl>();
  const std::string_view face(lf.faceName, strnlen(lf.faceName, sizeof lf.faceName));
  // Height 0 asks for the default size; the minus sign makes it a character height.
  const int32_t height = lf.height == 0 ? -pointsToPixelsY(120) : lf.height;
  if ((font->barFace_ = findBarFace(face))) {
    const int nominal = std::max(1, font->barFace_->nominalModules);
    const int width = lf.width > 0 ? lf.width : nominal;
    // Rounds to the nearest whole pixel: width 25 with 10 nominal modules gives (25 + 5) / 10 = 3
    // pixels a module. The lower limit of 1 keeps narrow fonts visible.
    font->modulePixels_ = std::max(1, (width + nominal / 2) / nominal);
    font->cellHeight_ = std::abs(height);
    // An inch has 720 tenths of a point, so 25 pixels at 300 dpi are 60 tenths.
    const int32_t widthTenths = mulDiv(width, 720, dpiX_);
    int32_t best = INT32_MAX;
    // Looks for the entry nearest to the width. Of two equally near ones the first stays, since
    // only a smaller distance replaces it.
    for (const auto& [tenths, pixels] : font->barFace_->bearings)
      if (std::abs(tenths - widthTenths) < best) {
        best = std::abs(tenths - widthTenths);
        font->bearingPixels_ = pixels;
      }
    return font;
  }
  QFont& q = font->impl_->font;
  q.setFamily(fromCp1252(substituteFace(face)));
  // Without antialiasing a text has plain pixels in the text colour.
  q.setStyleStrategy(QFont::NoAntialias);
  q.setHintingPreference(QFont::PreferNoHinting);
  // Weight 0 means no preference and becomes normal, 400; the clamp keeps the value within the
  // weights Qt accepts.
  q.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight == 0 ? 400 : lf.weight, 1, 1000)));
  q.setItalic(lf.italic != 0);
  q.setUnderline(lf.underline != 0);
  q.setStrikeOut(lf.strikeOut != 0);
  if (height < 0) {
    q.setPixelSize(-height);  // character height
  } else {
    // Cell height: the em size is the cell less the internal leading.
    q.setPixelSize(height);
    QFontMetrics m(q, const_cast<zDisplay*>(this)->device());
    const int cell = m.ascent() + m.descent();
    // Two steps: the font is first set with an em of the cell height and measured, then scaled
    // down. For a cell of 20 that measures 23, the em becomes 20 * 20 / 23 = 17.
    if (cell > 0) q.setPixelSize(std::max(1, mulDiv(height, height, cell)));
  }
  if (lf.width > 0) {
    QFontMetrics m(q, const_cast<zDisplay*>(this)->device());
    const int natural = m.averageCharWidth();
    // Stretch is a percentage of the natural width: a wanted average of 6 where the font has 8
    // gives 75. This must follow the final pixel size, as the natural width depends on it.
    if (natural > 0) q.setStretch(std::clamp(mulDiv(lf.width, 100, natural), 1, 4000));
  }
  return font;
}

// ---- the display -----------------------------------------------------------

zDisplay::zDisplay(int dpiX, int dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}

zDisplay::~zDisplay() {
  if (painter_ && painter_->isActive()) painter_->end();
}

DisplaySize zDisplay::extent() const {
  QPaintDevice* d = const_cast<zDisplay*>(this)->device();
  return {d->width(), d->height()};
}

DisplayRect zDisplay::clipBox() const {
  const DisplaySize size = extent();
  // The surface as seen from the moved origin: with origin x 10 on a surface 100 wide it runs from
  // -10 to 90.
  DisplayRect surface{-origin_.x, -origin_.y, size.cx - origin_.x, size.cy - origin_.y};
  if (!clip_) return surface;
  DisplayRect box = clip_->boundingBox();
  return {std::max(box.left, surface.left), std::max(box.top, surface.top),
          std::min(box.right, surface.right), std::min(box.bottom, surface.bottom)};
}

QPainter& zDisplay::painter() { return *painter_; }

bool zDisplay::painting() const { return painter_ && painter_->isActive(); }

// Ends painting whatever locks are held, and sets their count to 0 so that a late unlock does
// nothing. An idle painter counts as success; otherwise the answer is Qt's own, which for a
// printer tells whether the output was finished.
bool zDisplay::endPainter() {
  lockCount_ = 0;
  return !(painter_ && painter_->isActive()) || painter_->end();
}

void zDisplay::lock() {
  // Inner locks only count; the painter is already set up by the outermost one.
  if (lockCount_++ > 0) return;
  if (!painter_) painter_ = std::make_unique<QPainter>();
  // The painter can still be active from an earlier lock when keepsPainter() holds it open.
  if (!painter_->isActive()) painter_->begin(device());
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setRenderHint(QPainter::TextAntialiasing, false);
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Pictures reach a PDF without lossy coding.
  painter_->setRenderHint(QPainter::LosslessImageRendering, true);
}

void zDisplay::unlock() {
  // An unlock without a lock is ignored, and an inner one leaves the painter to the outer lock.
  if (lockCount_ == 0 || --lockCount_ > 0) return;
  // A display that keeps its painter goes on with it in the next lock; a paged document needs
  // that, since ending the painter would end the document.
  if (!keepsPainter() && painter_ && painter_->isActive()) painter_->end();
  afterUnlock();
}

namespace {
// Runs a drawing call inside its own lock when the caller holds none.
using AutoLock = DisplayLock;
}  // namespace

// Takes a copy of the drawing settings for restoreState. The font is held by pointer alone, so it
// must live as long as the state is used; the clip is copied and shared between copies of the
// state.
zDisplay::State zDisplay::state() const {
  return {penStyle_,         penColor_,  penWidth_, brushStyle_,
          brushColor_,       textColor_, backgroundColor_, transparentBackground_,
          alignBaseline_,    updateCurrentPosition_, current_, origin_,
          font_,             clip_ ? std::make_shared<const DisplayRegion>(*clip_) : nullptr};
}

void zDisplay::restoreState(const State& s) {
  penStyle_ = s.penStyle;
  penColor_ = s.penColor;
  penWidth_ = s.penWidth;
  brushStyle_ = s.brushStyle;
  brushColor_ = s.brushColor;
  textColor_ = s.textColor;
  backgroundColor_ = s.backgroundColor;
  transparentBackground_ = s.transparentBackground;
  alignBaseline_ = s.alignBaseline;
  updateCurrentPosition_ = s.updateCurrentPosition;
  current_ = s.current;
  origin_ = s.origin;
  font_ = s.font;
  // Makes a copy of the saved clip, or removes the clip when the state had none.
  selectClipRegion(s.clip.get());
}

void zDisplay::setPen(PenStyle style, DisplayColor color, int width) {
  penStyle_ = style;
  penColor_ = color;
  // Widths below 1 count as 1, so the outline code can rely on a positive width.
  penWidth_ = std::max(1, width);
}

void zDisplay::setBrush(BrushStyle style, DisplayColor color) {
  brushStyle_ = style;
  brushColor_ = color;
}

void zDisplay::setTextAlign(bool baseline, bool updateCurrentPosition) {
  alignBaseline_ = baseline;
  updateCurrentPosition_ = updateCurrentPosition;
}

// The region is copied, so the caller may change or delete its own. Null removes the clip. The
// painter learns of it at the next applyClip.
void zDisplay::selectClipRegion(const DisplayRegion* region) {
  clip_ = region ? std::make_unique<DisplayRegion>(*region) : nullptr;
}


// Brings the painter to a known state at the start of a drawing call, since the painter may be
// kept from call to call.
void zDisplay::applyClip() {
  QPainter& p = painter();
  // Text drawing leaves a shifted or turned transform behind. It is cleared first, then the origin
  // is set, and the clip comes last because it is given in shifted coordinates.
  p.resetTransform();
  p.translate(origin_.x, origin_.y);
  QRectF box;
  if (!clip_)
    p.setClipping(false);
  else if (enclosedRect(clip_->path(), box))
    p.setClipRect(kind() == kPrinter ? box.adjusted(0.25, 0.25, -0.25, -0.25)  // the pixels a memory display clips to
                                     : box);
  else
    p.setClipPath(clip_->path());
  // Undoes the inverting mode of xorFrame and xorLine.
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

namespace {

// A printer fills the pixels an edge touches; a quarter pixel inside each
// edge gives a printed fill the same pixels as on a memory display.
QRectF printedRect(const QRect& r) { return QRectF(r).adjusted(0.25, 0.25, -0.25, -0.25); }

// Fills exactly the pixels of r on both kinds of device; an empty rectangle draws nothing.
void fillExact(QPainter& p, bool printer, const QRect& r, const QBrush& brush) {
  if (r.isEmpty()) return;
  if (printer)
    p.fillRect(printedRect(r), brush);
  else
    p.fillRect(r, brush);
}

// Curves and slanted edges reach a printer as our own rasterisation at the
// printer's resolution, so that printed shapes have the pixels of drawn ones.
void paintExact(QPainter& p, bool printer, const QRectF& bounds, const QRect& surface, const DisplayRegion* clip,
                const std::function<void(QPainter&)>& paint) {
  if (!printer) {
    paint(p);
    return;
  }
  // One pixel is added around the shape for edges that are rounded outwards; cutting at the
  // surface keeps the image from growing beyond the page.
  const QRect area = bounds.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(surface);
  if (area.isEmpty()) return;
  QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter ip(&image);
  ip.setRenderHint(QPainter::Antialiasing, false);
  // Puts the area's corner at the image's corner, so paint can use the same coordinates as on the
  // display.
  ip.translate(-area.topLeft());
  // The clip is applied here, in the image, where it selects the same pixels as on a memory
  // display.
  if (clip) ip.setClipPath(clip->path());
  paint(ip);
  ip.end();
  // The image is already clipped; clipping again on the printer would use its own rule for edges.
  p.setClipping(false);
  p.drawImage(QRectF(area).adjusted(0.25, 0.25, -0.25, -0.25), image, QRectF(image.rect()));
}

}  // namespace

// The whole surface in the shifted coordinates that drawing calls use, without regard to the clip.
QRect zDisplay::surface() const {
  const DisplaySize size = extent();
  return QRect(-origin_.x, -origin_.y, size.cx, size.cy);
}

void zDisplay::fillRect(const DisplayRect& r, DisplayColor color) {
  AutoLock guard(*this);
  applyClip();
  fillExact(painter(), kind() == kPrinter, toQRect(normalized(r)), toQColor(color));
}

namespace {
QBrush brushFor(BrushStyle style, DisplayColor color) {
  switch (style) {
    case BrushStyle::Solid: return QBrush(toQColor(color));
    case BrushStyle::DiagonalCross: return QBrush(toQColor(color), Qt::DiagCrossPattern);
    case BrushStyle::Hollow: break;
  }
  return Qt::NoBrush;
}
}  // namespace


// The outline as filled bands: inside-frame pens lie within the rectangle,
// other pens of width w are centred on its edges as GDI draws them.
void zDisplay::frameBands(const DisplayRect& rect) {
  if (penStyle_ == PenStyle::Null) return;
  DisplayRect r = normalized(rect);
  const int w = penWidth_;
  if (penStyle_ == PenStyle::Solid && w > 1) {
    // Moves the outer edge out by half the pen: for edges 10 and 20 with width 3 the frame runs
    // from 9 to 21, and the left band covers 9, 10 and 11, centred on 10.
    r = {r.left - w / 2, r.top - w / 2, r.right + (w - 1) / 2, r.bottom + (w - 1) / 2};
  }
  const QColor c = toQColor(penColor_);
  QPainter& p = painter();
  const bool printer = kind() == kPrinter;
  // A band is never thicker than the rectangle, so a wide pen cannot run out over the opposite
  // edge.
  const int bw = std::min(w, r.width()), bh = std::min(w, r.height());
  fillExact(p, printer, QRect(r.left, r.top, r.width(), bh), c);
  fillExact(p, printer, QRect(r.left, r.bottom - bh, r.width(), bh), c);
  fillExact(p, printer, QRect(r.left, r.top, bw, r.height()), c);
  fillExact(p, printer, QRect(r.right - bw, r.top, bw, r.height()), c);
}

// Fills first and draws the outline after it, so that a wide pen covers the edge of the fill.
void zDisplay::rectangle(const DisplayRect& rect) {
  AutoLock guard(*this);
  applyClip();
  const DisplayRect r = normalized(rect);
  if (brushStyle_ != BrushStyle::Hollow) {
    // With a pen the fill leaves out a border of one pixel, whatever the pen's width; without one
    // it reaches the edges.
    const int inset = (penStyle_ == PenStyle::Null) ? 0 : 1;
    const QRect inside(r.left + inset, r.top + inset, r.width() - 2 * inset, r.height() - 2 * inset);
    const bool printer = kind() == kPrinter;
    // The cross pattern has gaps, which show the background colour unless the background is
    // transparent.
    if (!transparentBackground_ && brushStyle_ == BrushStyle::DiagonalCross)
      fillExact(painter(), printer, inside, toQColor(backgroundColor_));
    fillExact(painter(), printer, inside, brushFor(brushStyle_, brushColor_));
  }
  frameBands(r);
}

// Paints the outline as the area between an outer and a smaller inner shape, so it lies wholly
// within the rectangle.
void zDisplay::roundRect(const DisplayRect& rect, int ellipseWidth, int ellipseHeight) {
  AutoLock guard(*this);
  applyClip();
  const DisplayRect r = normalized(rect);
  QPainterPath path;
  path.addRoundedRect(QRectF(toQRect(r)), ellipseWidth / 2.0, ellipseHeight / 2.0);
  paintExact(painter(), kind() == kPrinter, path.boundingRect(), surface(), clip_.get(), [&](QPainter& p) {
    if (brushStyle_ != BrushStyle::Hollow) p.fillPath(path, brushFor(brushStyle_, brushColor_));
    if (penStyle_ != PenStyle::Null) {
      const int w = penWidth_;
      QPainterPath inner;
      // The inner corners shrink with the pen, which keeps the band even: radius 10 with pen 3
      // leaves 7. A pen wider than the radius gives square inner corners.
      inner.addRoundedRect(QRectF(toQRect(r)).adjusted(w, w, -w, -w), std::max(0.0, ellipseWidth / 2.0 - w),
                           std::max(0.0, ellipseHeight / 2.0 - w));
      p.fillPath(path.subtracted(inner), toQColor(penColor_));
    }
  });
}

// Works like roundRect: the band between two ellipses is the outline, and it does not reach
// outside the rectangle.
void zDisplay::ellipse(const DisplayRect& rect) {
  AutoLock guard(*this);
  applyClip();
  const DisplayRect r = normalized(rect);
  QPainterPath path;
  path.addEllipse(QRectF(toQRect(r)));
  paintExact(painter(), kind() == kPrinter, path.boundingRect(), surface(), clip_.get(), [&](QPainter& p) {
    if (brushStyle_ != BrushStyle::Hollow) p.fillPath(path, brushFor(brushStyle_, brushColor_));
    if (penStyle_ != PenStyle::Null) {
      const int w = penWidth_;
      QPainterPath inner;
      inner.addEllipse(QRectF(toQRect(r)).adjusted(w, w, -w, -w));
      p.fillPath(path.subtracted(inner), toQColor(penColor_));
    }
  });
}

void zDisplay::polygon(const std::vector<DisplayPoint>& points) {
  // A single point has no side to draw.
  if (points.size() < 2) return;
  AutoLock guard(*this);
  applyClip();
  QPolygon poly;
  for (const auto& pt : points) poly << QPoint(pt.x, pt.y);
  // The pen is centred on the sides and sticks out of the points' bounds; the margin keeps it
  // inside the image made for a printer.
  const int margin = penStyle_ == PenStyle::Null ? 0 : penWidth_;
  const QRectF bounds = QRectF(poly.boundingRect()).adjusted(-margin, -margin, margin, margin);
  paintExact(painter(), kind() == kPrinter, bounds, surface(), clip_.get(), [&](QPainter& p) {
    // Pen width 0 is Qt's cosmetic pen, one pixel wide under any transform, and stands for width 1
    // here.
    p.setBrush(brushFor(brushStyle_, brushColor_));
    if (penStyle_ == PenStyle::Null)
      p.setPen(Qt::NoPen);
    else
      p.setPen(QPen(toQColor(penColor_), penWidth_ == 1 ? 0 : penWidth_));
    p.drawPolygon(poly);
  });
}

// Draws from the current position and then moves there, so that calls one after the other make a
// connected line.
void zDisplay::lineTo(DisplayPoint to) {
  AutoLock guard(*this);
  applyClip();
  if (penStyle_ != PenStyle::Null) {
    QPainter& p = painter();
    p.setPen(QPen(toQColor(penColor_), penWidth_ == 1 ? 0 : penWidth_));
    // GDI leaves out the end point.
    const QPoint a(current_.x, current_.y), b(to.x, to.y);
    if (a != b) {
      const QLineF line(a, b);
      // A step of length 1 along the line, by which it is shortened: from (0, 0) to (3, 4) the
      // length is 5, the step (0.6, 0.8) and the drawn end (2.4, 3.2).
      const QPointF step = (line.p2() - line.p1()) / line.length();
      p.drawLine(QLineF(line.p1(), line.p2() - step));
    }
  }
  // The position moves even with a null pen or when nothing was drawn.
  current_ = to;
}

// Inverts the colours along a frame of one pixel; a second call with the same rectangle restores
// the picture. A printer ignores it.
void zDisplay::xorFrame(const DisplayRect& rect) {
  if (kind() == kPrinter) return;
  AutoLock guard(*this);
  applyClip();
  QPainter& p = painter();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  const DisplayRect r = normalized(rect);
  const QColor white(255, 255, 255);
  if (r.width() <= 0 || r.height() <= 0) return;
  p.fillRect(QRect(r.left, r.top, r.width(), 1), white);
  // Each pixel must be inverted once, as a second time would restore it. So a frame one row high
  // skips this row, and the columns below leave out the corners.
  if (r.height() > 1) p.fillRect(QRect(r.left, r.bottom - 1, r.width(), 1), white);
  if (r.height() > 2) {
    p.fillRect(QRect(r.left, r.top + 1, 1, r.height() - 2), white);
    if (r.width() > 1) p.fillRect(QRect(r.right - 1, r.top + 1, 1, r.height() - 2), white);
  }
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Drawing the same line a second time removes it again. Unlike lineTo, it neither uses nor moves
// the current position.
void zDisplay::xorLine(DisplayPoint from, DisplayPoint to) {
  if (kind() == kPrinter) return;
  AutoLock guard(*this);
  applyClip();
  QPainter& p = painter();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(QPen(QColor(255, 255, 255), 0));
  p.drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Keeps the pointer alone, so the font must live while it is selected. The old selection is
// returned so that the caller can put it back; null means the default font.
const DisplayFont* zDisplay::selectFont(const DisplayFont* font) {
  const DisplayFont* previous = font_;
  font_ = font;
  return previous;
}

namespace {
const DisplayFont& fontOrDefault(const DisplayFont* selected, std::unique_ptr<DisplayFont>& fallback,
                                 const zDisplay& display) {
  if (selected) return *selected;
  // Made at the first use without a selected font and then kept by the display that passes it in.
  if (!fallback) {
    LogFont lf;
    lf.height = -display.pointsToPixelsY(100);
    std::strncpy(lf.faceName, "Liberation Sans", sizeof lf.faceName - 1);
    fallback = display.createFont(lf);
  }
  return *fallback;
}

// Maps a rectangle given in text space (x along the text, y down the cell,
// relative to the reference point) to device space for escapements that are
// multiples of 90 degrees counter-clockwise.
QRect rotated(int x0, int y0, int x1, int y1, int quarter, QPoint ref) {
  int ax = 0, ay = 0, bx = 0, by = 0;
  switch (quarter) {
    case 0: ax = x0; ay = y0; bx = x1; by = y1; break;
    case 1: ax = y0; ay = -x1; bx = y1; by = -x0; break;   // text runs up, cell to the right
    case 2: ax = -x1; ay = -y1; bx = -x0; by = -y0; break;  // text runs left, cell above
    case 3: ax = -y1; ay = x0; bx = -y0; by = x1; break;    // text runs down, cell to the left
  }
  // Worked for quarter 1: a text area x 0 to 30, y 0 to 10 gives ax 0, ay -30, bx 10, by 0, a
  // strip 10 wide and 30 high standing above the reference point.
  return QRect(ref.x() + ax, ref.y() + ay, bx - ax, by - ay);
}
}  // namespace

// Measures along the text, before any turning by the escapement. It needs no lock, because the
// metrics come from the device and not from the painter.
DisplaySize zDisplay::textExtent(std::string_view text) const {
  const DisplayFont& font = fontOrDefault(font_, const_cast<zDisplay*>(this)->defaultFont_, *this);
  if (font.barFace_) {
    int modules = 0;
    for (unsigned char c : text) modules += static_cast<int>(font.barFace_->glyphs[c].size());
    // The blank stands before and after the text, hence twice: 30 modules of 2 pixels with a blank
    // of 5 give 60 + 10 = 70. An empty text has no blank.
    const int bearings = text.empty() ? 0 : 2 * font.bearingPixels_;
    return {modules * font.modulePixels_ + bearings, font.cellHeight_};
  }
  QPaintDevice* device = const_cast<zDisplay*>(this)->device();
  const int advance = font.impl_->advanceOn(device, text);
  return {advance, font.impl_->metricsOn(device).height()};
}

TextMetrics zDisplay::textMetrics() const {
  const DisplayFont& font = fontOrDefault(font_, const_cast<zDisplay*>(this)->defaultFont_, *this);
  TextMetrics t;
  if (font.barFace_) {
    // Bars stand on the baseline and fill the cell, so the whole height is ascent and the descent
    // keeps its default.
    t.height = t.ascent = font.cellHeight_;
    t.averageCharWidth = font.barFace_->nominalModules * font.modulePixels_;
    t.maxCharWidth = t.averageCharWidth;
    return t;
  }
  const QFontMetrics& m = font.impl_->metricsOn(const_cast<zDisplay*>(this)->device());
  t.ascent = m.ascent();
  t.descent = m.descent();
  t.height = t.ascent + t.descent;
  t.averageCharWidth = m.averageCharWidth();
  t.maxCharWidth = m.maxWidth();
  // The part of the cell above the em size; makeFont takes the same difference out when a cell
  // height is asked for.
  t.internalLeading = t.height - font.impl_->font.pixelSize();
  t.externalLeading = std::max(0, m.leading());
  return t;
}

// Draws each run of equal modules as one rectangle. It reads font_ directly, so textOut makes sure
// that a bar font is selected, and it relies on the caller's lock and applyClip.
void zDisplay::drawBarText(int32_t x, int32_t y, std::string_view text) {
  // Far beyond any surface: nothing to see, and bar positions must not overflow.
  constexpr int32_t kFar = 1 << 28;
  if (x < -kFar || x > kFar || y < -kFar || y > kFar) return;
  const DisplayFont& font = *font_;
  const BarFace& face = *font.barFace_;
  const int m = font.modulePixels_;
  const int h = font.cellHeight_;
  // Half bars take two fifths of the height: 20 of 50 pixels, and at least 1.
  const int half = std::max(1, h * 2 / 5);
  // Escapement is in tenths of a degree. Adding 3600 after the first remainder makes negative
  // values positive: -900 becomes 2700, quarter 3.
  const int quarter = ((font.logFont_.escapement % 3600 + 3600) % 3600) / 900;
  // Right angles are mapped in whole numbers, so the bars keep their exact pixel widths.
  const bool rightAngle = font.logFont_.escapement % 900 == 0;
  // With baseline alignment the cell's bottom lies on y, so the bars move up by their full height.
  const int baselineShift = alignBaseline_ ? -h : 0;
  QPainter& p = painter();
  if (!rightAngle) p.rotate(-font.logFont_.escapement / 10.0);
  const QColor color = toQColor(textColor_);
  // A printer gets the bars' colour once for the text, then each bar as a
  // fill of its own (a rasteriser snaps a lone rectangle to its pixels, as
  // it would not a path of many).
  const bool printer = kind() == kPrinter;
  QList<QRectF> printedBars;
  int pos = font.bearingPixels_;
  for (unsigned char c : text) {
    const std::string& glyph = face.glyphs[c];
    // Runs of equal modules become one bar.
    for (std::size_t i = 0; i < glyph.size();) {
      std::size_t j = i;
      while (j < glyph.size() && glyph[j] == glyph[i]) ++j;
      if (glyph[i] != '0') {
        const int top = glyph[i] == 'h' ? h - half : 0;
        // With 3 pixels a module and pos 5, the run "11" at the start of "1100" goes from 5 to 11.
        // Spaces draw nothing but still take up their width.
        const int x0 = pos + static_cast<int>(i) * m, x1 = pos + static_cast<int>(j) * m;
        const int y0 = top + baselineShift, y1 = h + baselineShift;
        if (rightAngle) {
          const QRect bar = rotated(x0, y0, x1, y1, quarter, QPoint(x, y));
          if (!printer)
            fillExact(p, false, bar, color);
          else if (!bar.isEmpty())
            printedBars.push_back(printedRect(bar));
        } else {
          p.fillRect(QRect(x + x0, y + y0, x1 - x0, y1 - y0), color);
        }
      }
      i = j;
    }
    // The full glyph counts, ending spaces too: the next one after "1100" starts at 5 + 12 = 17.
    pos += static_cast<int>(glyph.size()) * m;
  }
  if (printedBars.isEmpty()) return;
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  for (const QRectF& bar : printedBars) p.drawRect(bar);
  p.restore();
}

// Draws with the selected font or the default one, at the given point or at the current position,
// and then moves that position to the end of the text if asked to.
void zDisplay::textOut(int32_t x, int32_t y, std::string_view text) {
  AutoLock guard(*this);
  applyClip();
  // In this mode the arguments x and y are not used.
  if (updateCurrentPosition_) {
    x = current_.x;
    y = current_.y;
  }
  const DisplayFont& font = fontOrDefault(font_, defaultFont_, *this);
  const DisplaySize size = textExtent(text);
  QPainter& p = painter();
  if (font.barFace_) {
    // drawBarText reads font_, which is null while the default font is in use; it is set for the
    // call and put back.
    const DisplayFont* saved = font_;
    font_ = &font;
    drawBarText(x, y, text);
    font_ = saved;
  } else {
    p.setFont(font.impl_->font);
    p.setPen(toQColor(textColor_));
    const QFontMetrics& m = font.impl_->metricsOn(device());
    // The reference point becomes the origin, so that the turn goes around it. Qt turns clockwise
    // and the escapement counts the other way, hence the minus sign.
    p.translate(x, y);
    p.rotate(-font.logFont_.escapement / 10.0);
    if (!transparentBackground_)
      fillExact(p, kind() == kPrinter, QRect(0, alignBaseline_ ? -m.ascent() : 0, size.cx, size.cy),
                toQColor(backgroundColor_));
    // Qt places text by its baseline; text aligned at the top is moved down by the ascent.
    p.drawText(QPoint(0, alignBaseline_ ? 0 : m.ascent()), fromCp1252(text));
  }
  if (updateCurrentPosition_) {
    // Tenths of a degree to radians: 900 gives a quarter turn. A text 40 wide then leaves x as it
    // was and moves y up by 40.
    const double angle = font.logFont_.escapement * std::numbers::pi / 1800.0;
    current_.x = x + static_cast<int32_t>(std::lround(size.cx * std::cos(angle)));
    current_.y = y - static_cast<int32_t>(std::lround(size.cx * std::sin(angle)));
  }
}

void zDisplay::stretchBitmap(const DisplayBitmap& bitmap, const DisplayRect& dst, const DisplayRect& src) {
  AutoLock guard(*this);
  applyClip();
  drawScaled(bitmap.image(), dst, src);
}

// Screens and memory displays get the picture scaled here (nearest
// neighbour), so that each of them shows the same pixels. A printer gets it
// at its own size and scales it on the device, as a printer driver does: a
// photo scaled to 600 dpi first would be many times the data to compress.
void zDisplay::drawScaled(const QImage& image, const DisplayRect& dst, const DisplayRect& src) {
  const QRect target = toQRect(dst), source = toQRect(src);
  // Empty or mirrored rectangles go to Qt as they are, since the scaling below needs positive
  // sizes.
  if (target.width() <= 0 || target.height() <= 0 || source.width() <= 0 || source.height() <= 0) {
    painter().drawImage(target, image, source);
    return;
  }
  if (kind() == kPrinter) {
    // A printer covers every pixel an image's edge touches: a quarter pixel
    // inside keeps the picture on its own pixels.
    constexpr double kInset = 0.25;
    painter().drawImage(QRectF(target).adjusted(kInset, kInset, -kInset, -kInset), image, QRectF(source));
    return;
  }
  // A surface with more pixels than device pixels gets the picture at its
  // own pixels, not scaled twice.
  const double ratio = devicePixelRatio();
  if (ratio == 1.0) {
    painter().drawImage(target.topLeft(), scaledCache().scaled(image, source, target.size()));
    return;
  }
  // Rounded up so that the last part of a pixel is covered: 101 by 50 at ratio 1.5 becomes 152 by
  // 75.
  const QSize pixels(static_cast<int>(std::ceil(target.width() * ratio)),
                     static_cast<int>(std::ceil(target.height() * ratio)));
  QImage scaled = scaledCache().scaled(image, source, pixels);
  // Tells Qt that the image holds device pixels, so it is drawn at its logical size and not
  // enlarged by the ratio.
  scaled.setDevicePixelRatio(ratio);
  painter().drawImage(target.topLeft(), scaled);
}

// Draws a bitmap and leaves out the pixels of the key colour. It works on a copy, so the bitmap is
// unchanged.
void zDisplay::transparentBitmap(const DisplayBitmap& bitmap, const DisplayRect& dst, const DisplayRect& src,
                                DisplayColor key) {
  AutoLock guard(*this);
  applyClip();
  // An alpha mask rather than a raster operation, so that it also prints.
  QImage masked = bitmap.image().copy(toQRect(src)).convertToFormat(QImage::Format_ARGB32);
  // The top byte is masked off here and in the loop, so colours are compared by red, green and
  // blue.
  const QRgb keyRgb = toQColor(key).rgb() & 0xFFFFFF;
  for (int y = 0; y < masked.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
    for (int x = 0; x < masked.width(); ++x)
      if ((line[x] & 0xFFFFFF) == keyRgb) line[x] = 0;
  }
  // The copy starts at the source's corner, so its own source rectangle begins at 0, 0.
  drawScaled(masked, dst, {0, 0, masked.width(), masked.height()});
}

void zDisplay::stretchDisplay(const MemoryDisplay& source, const DisplayRect& dst, const DisplayRect& src) {
  AutoLock guard(*this);
  applyClip();
  // The source image may hold more pixels than its logical size, and Qt counts the source
  // rectangle in image pixels: at ratio 2, 50 by 20 at (10, 10) becomes 100 by 40 at (20, 20).
  const double ratio = source.devicePixelRatio();
  const QRect from = toQRect(src);
  painter().drawImage(toQRect(dst), source.image(),
                      ratio == 1.0 ? QRectF(from)
                                   : QRectF(from.x() * ratio, from.y() * ratio, from.width() * ratio,
                                            from.height() * ratio));
}

// ---- memory and window displays --------------------------------------------

MemoryDisplay::MemoryDisplay(int width, int height, int dpi, DisplayColor fill, double pixelRatio)
    : zDisplay(dpi, dpi), size_{width, height}, pixelRatio_(pixelRatio > 0 ? pixelRatio : 1.0) {
  image_ = std::make_unique<QImage>(static_cast<int>(std::ceil(width * pixelRatio_)),
                                    static_cast<int>(std::ceil(height * pixelRatio_)), QImage::Format_RGB32);
  // A bitmap that cannot be had is an empty surface.
  if (image_->isNull()) size_ = {};
  image_->setDevicePixelRatio(pixelRatio_);
  image_->fill(toQColor(fill));
  // An inch is 0.0254 metres: 96 dpi gives 3780 dots a metre. Font metrics read the resolution
  // from the image.
  const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
  image_->setDotsPerMeterX(dotsPerMeter);
  image_->setDotsPerMeterY(dotsPerMeter);
}

MemoryDisplay::~MemoryDisplay() = default;

QPaintDevice* MemoryDisplay::device() { return image_.get(); }

// Reads one device pixel for a logical one: at ratio 2, (3, 4) is read at (6, 8). The point must
// lie within the surface.
DisplayColor MemoryDisplay::pixel(int x, int y) const {
  const QRgb v = image_->pixel(static_cast<int>(x * pixelRatio_), static_cast<int>(y * pixelRatio_));
  return {static_cast<uint8_t>(qRed(v)), static_cast<uint8_t>(qGreen(v)), static_cast<uint8_t>(qBlue(v)), 0};
}

bool MemoryDisplay::savePng(const std::string& path) const {
  return image_->save(QString::fromStdString(path), "PNG");
}

namespace {
// The primary screen's logical resolution, or 96 when the program runs without a screen.
int screenDpi() {
  if (QGuiApplication::primaryScreen())
    return static_cast<int>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
  return 96;
}

// The window's own ratio comes first, as screens can differ; then the primary screen's, and 1
// without a screen.
double screenPixelRatio(const QWidget* window) {
  if (window) return window->devicePixelRatioF();
  if (QGuiApplication::primaryScreen()) return QGuiApplication::primaryScreen()->devicePixelRatio();
  return 1.0;
}
}  // namespace

WindowDisplay::WindowDisplay(int width, int height, int dpi, QWidget* window, double pixelRatio)
    : MemoryDisplay(width, height, dpi > 0 ? dpi : screenDpi(), {255, 255, 255, 0},
                    pixelRatio > 0 ? pixelRatio : screenPixelRatio(window)),
      window_(window) {}

// Runs when the outermost lock is released. update() only schedules a repaint, so several drawing
// calls can end in one.
void WindowDisplay::afterUnlock() {
  if (window_) window_->update();
}

// ---- printer display -------------------------------------------------------

PrinterDisplay::PrinterDisplay(const std::string& pdfPath, int dpi, double pageWidthInches,
                               double pageHeightInches)
    : zDisplay(dpi, dpi), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  printer_->setOutputFormat(QPrinter::PdfFormat);
  path_ = pdfPath;
  printer_->setResolution(dpi);
  // The origin is the paper's corner, and printingOffset answers zero.
  printer_->setFullPage(true);
  printer_->setPageSize(QPageSize(QSizeF(pageWidthInches, pageHeightInches), QPageSize::Inch));
  printer_->setPageMargins(QMarginsF(0, 0, 0, 0));
  // There is at least one entry at any time, because passthrough appends to the last one.
  passthrough_.emplace_back();
}

// Opens the PDF printer or a system queue by name. The 300 dpi are a start value; applySettings
// replaces them with the printer's real resolution.
PrinterDisplay::PrinterDisplay(const PrinterSettings& settings)
    : zDisplay(300, 300), settings_(settings) {
  const bool pdf = settings.name == kPdfPrinterName;
  if (pdf) {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setResolution(settings.dpi > 0 ? settings.dpi : 600);
    path_ = settings.outputFile;
  } else {
    printer_ = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(QString::fromStdString(settings.name)),
                                          QPrinter::HighResolution);
    // Without a wish the queue keeps its own resolution.
    if (settings.dpi > 0) printer_->setResolution(settings.dpi);
    askForColour();
  }
  applySettings();
  passthrough_.emplace_back();
}

// Qt takes a queue's colour mode from its driver: grey for a queue without
// one, or whose driver starts in grey. The job is drawn in colour and asks
// the queue for colour unless the queue prints grey alone.
void PrinterDisplay::askForColour() {
  const QueueColour colour = queueColour(settings_.name);
  // A queue that prints grey alone keeps the mode Qt chose.
  if (!colour.colour) return;
  printer_->setColorMode(QPrinter::Color);
  if (colour.options.empty()) return;
  // The key under which Qt's CUPS engine keeps extra job options, as pairs
  // of name and value.
  const auto cupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
  QStringList options = printer_->printEngine()->property(cupsOptions).toStringList();
  for (const auto& [name, value] : colour.options) {
    const QString key = QString::fromStdString(name);
    // Goes in steps of two, so that a value that looks like the name is not taken for it. An
    // option already present gets the new value; otherwise the pair is added.
    qsizetype at = 0;
    while (at + 1 < options.size() && options[at] != key) at += 2;
    if (at + 1 < options.size())
      options[at + 1] = QString::fromStdString(value);
    else
      options << key << QString::fromStdString(value);
  }
  printer_->printEngine()->setProperty(cupsOptions, options);
}

// Passes page size, orientation, margins and copies on to the printer. setOrientation runs it
// again on a printer that exists already, so it sets everything from settings_.
void PrinterDisplay::applySettings() {
  const bool pdf = settings_.name == kPdfPrinterName;
  // Painting starts at the printable corner, not at the paper's; printingOffset gives the
  // distance.
  printer_->setFullPage(false);
  // Without a size the PDF printer takes Letter, and a queue keeps its own default.
  if (settings_.pageWidthInches > 0 && settings_.pageHeightInches > 0)
    printer_->setPageSize(QPageSize(QSizeF(settings_.pageWidthInches, settings_.pageHeightInches), QPageSize::Inch));
  else if (pdf)
    printer_->setPageSize(QPageSize(QPageSize::Letter));
  printer_->setPageOrientation(settings_.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
  if (pdf) {
    // Margins turn with the page, as a printer's unprintable edges do.
    printer_->setPageMargins(QMarginsF(settings_.margins[0], settings_.margins[1], settings_.margins[2],
                                       settings_.margins[3]),
                             QPageLayout::Inch);
  }
  printer_->setCopyCount(std::max(1, settings_.copies));
  // Read back from the printer, since a driver may settle on another resolution than the one asked
  // for.
  dpiX_ = dpiY_ = printer_->resolution();
}

std::string PrinterDisplay::deviceName() const { return settings_.name; }

bool PrinterDisplay::isValid() const {
  // The PDF printer needs no queue of the system, so its name is enough.
  return settings_.name == kPdfPrinterName || (printer_->isValid() && !printer_->printerName().isEmpty());
}

// The distance from the paper's corner to the first printable pixel, in printer pixels.
DisplayPoint PrinterDisplay::printingOffset() const {
  if (printer_->fullPage()) return {};
  const QRect paint = printer_->pageLayout().paintRectPixels(printer_->resolution());
  return {paint.left(), paint.top()};
}

DisplaySize PrinterDisplay::physicalPageSize() const {
  const QRect full = printer_->pageLayout().fullRectPixels(printer_->resolution());
  return {full.width(), full.height()};
}

void PrinterDisplay::setOrientation(int orientation) {
  settings_.orientation = orientation;
  applySettings();
}

void PrinterDisplay::setCopies(int copies) {
  // Stores the number as given; the printer gets at least 1.
  settings_.copies = copies;
  printer_->setCopyCount(std::max(1, copies));
}

// Takes effect for the PDF printer; for a queue the name is stored and nothing else happens.
// Dropping output_ makes the next prepareOutput open the new path.
void PrinterDisplay::setOutputFile(const std::string& path) {
  settings_.outputFile = path;
  if (settings_.name != kPdfPrinterName) return;
  path_ = path;
  output_.reset();
  outputError_.clear();
}

// Opens the replacement file and points the printer at it. This must happen before the painter
// begins, since Qt opens its output at that moment.
void PrinterDisplay::prepareOutput(const std::string& path) {
  // Callers may ask repeatedly: once a file is open, further calls return here. Displays without a
  // path or without PDF output have nothing to prepare.
  if (output_ || path.empty() || printer_->outputFormat() != QPrinter::PdfFormat) return;
  outputError_.clear();
  output_ = std::make_unique<win::ReplacementFile>(path);
  if (!output_->isOpen()) outputError_ = std::strerror(output_->error());
  // The printer writes through the open file, never by its name.
  printer_->setOutputFileName(QString::fromStdString(output_->writePath()));
}

namespace {

// Whether a PDF file ends as a whole one does: its last "startxref" points
// at the cross-reference table and "%%EOF" follows. A write that failed on
// the way (a full disk, a size limit) leaves the end missing or the table
// elsewhere.
bool pdfComplete(int fd) {
  struct stat info {};
  // Too short to be a PDF file, or its size cannot be read.
  if (fstat(fd, &info) != 0 || info.st_size < 32) return false;
  // Reads at most the last 1024 bytes, where the closing lines stand. pread leaves the file
  // position of the descriptor alone.
  const off_t tailSize = std::min<off_t>(info.st_size, 1024);
  std::string tail(static_cast<size_t>(tailSize), '\0');
  if (pread(fd, tail.data(), tail.size(), info.st_size - tailSize) != tailSize) return false;
  // The last mark counts, and the end sign must come after it.
  const size_t mark = tail.rfind("startxref");
  if (mark == std::string::npos || tail.find("%%EOF", mark) == std::string::npos) return false;
  // Skips the 9 letters of "startxref"; atoll then passes over the line break and reads the
  // offset. Without digits it gives 0, which the next line refuses.
  const long long offset = std::atoll(tail.c_str() + mark + 9);
  // The four bytes compared below must lie within the file.
  if (offset <= 0 || offset + 4 > info.st_size) return false;
  char table[4];
  return pread(fd, table, 4, offset) == 4 && std::memcmp(table, "xref", 4) == 0;
}

}  // namespace

// Decides about the replacement file: commit when the painter ended well and the PDF is whole,
// otherwise discard. A display without such a file passes on the painter's result. The reason for
// a failure is kept in outputError_.
bool PrinterDisplay::finishOutput(bool written) {
  if (!output_) return written;
  if (!output_->isOpen()) return false;
  if (written && !pdfComplete(output_->descriptor())) {
    written = false;
    outputError_ = "the file could not be written whole (is the disk full?)";
  }
  if (!written) {
    output_->discard();
    return false;
  }
  if (!output_->commit()) {
    outputError_ = std::strerror(output_->error());
    return false;
  }
  return true;
}

// Opens the file and the painter early, so that a failure shows before anything is drawn. False
// means that nothing was started.
bool PrinterDisplay::startDocument(const std::string& documentName) {
  printer_->setDocName(QString::fromStdString(documentName));
  prepareOutput(path_);
  if (output_ && !output_->isOpen()) return false;
  // This lock is held for the whole document; endPainter gives it back at the end.
  lock();
  if (painting()) return true;
  // The painter did not start, so the lock just taken is given up again.
  endPainter();
  return false;
}

// Stops the job and drops the file without a commit. abort() comes before the painter ends, so
// that Qt does not finish the job as a complete one.
void PrinterDisplay::abortDocument() {
  printer_->abort();
  endPainter();
  pageOpen_ = false;
  output_.reset();
  // Bytes collected for the document are thrown away, and one empty page is put back for the next.
  passthrough_.clear();
  passthrough_.emplace_back();
}

// A document still open is finished here; its result is lost, so callers who need it call
// endDocument themselves.
PrinterDisplay::~PrinterDisplay() { endDocument(); }

QPaintDevice* PrinterDisplay::device() {
  // Painting is about to begin: the PDF file is made now, while measuring
  // alone leaves the folder as it was.
  if (locked() && !painting()) prepareOutput(path_);
  return printer_.get();
}

// The first call opens no new page, because the painter begins with one; each later call asks the
// printer for the next.
bool PrinterDisplay::startPage() {
  if (!pageOpen_) {
    prepareOutput(path_);
    pageOpen_ = true;  // the first page opens with the painter
    return true;
  }
  // The first page uses the entry that is there already, so one is added from the second page on.
  passthrough_.emplace_back();
  return painting() ? printer_->newPage() : true;
}

// Collects raw bytes for the current page; endDocument writes them to a file of their own.
void PrinterDisplay::passthrough(std::string_view bytes) { passthrough_.back().append(bytes); }

bool PrinterDisplay::endDocument() {
  // A document that drew nothing since the last end leaves the file alone.
  const bool painted = pageOpen_ || painting();
  pageOpen_ = false;
  // The painter must end first: Qt writes the end of the PDF at that point, and finishOutput looks
  // for it.
  bool ok = endPainter();
  if (output_ && painted) ok = finishOutput(ok);
  output_.reset();
  bool any = false;
  for (const auto& page : passthrough_) any = any || !page.empty();
  if (any && !path_.empty()) {
    std::string bytes;
    for (const auto& page : passthrough_) bytes += page;
    // Pages are joined in order. replaceFile stands first in the expression, so it runs even if
    // the document itself failed.
    ok = win::replaceFile(path_ + ".passthrough", bytes) && ok;
  }
  passthrough_.clear();
  // Restores the one empty page that a further document on this display starts with.
  passthrough_.emplace_back();
  return ok;
}
