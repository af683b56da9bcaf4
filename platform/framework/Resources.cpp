/*
 * Answers lookups by id or name from tables built into the program, and draws pictures from lists
 * of drawing steps. Strings are searched directly in a sorted table. Dialogs, menus, accelerators
 * and bitmaps are parsed together from their texts at the first lookup that needs one of them, and
 * then kept for the whole run. Dialog templates made at run time live in a map of their own, which
 * is asked first. String ids that loadString did not find are collected for a later report.
 */
#include "platform/framework/Resources.h"

#include <algorithm>
#include <map>
#include <memory>
#include <regex>

#include <QPainter>

#include "platform/framework/QtText.h"
#include "resources/ResourceData.h"

namespace fw {
namespace {

// Bitmaps and icons share one map, so their ids must differ: emplace keeps the first entry of an
// id.
struct Compiled {
  std::map<int, res::DialogTemplate> dialogs;
  std::map<int, res::MenuTemplate> menus;
  // std::less<> lets find take a string_view without building a std::string.
  std::map<std::string, res::AcceleratorTable, std::less<>> accelerators;
  std::map<int, res::BitmapTemplate> bitmaps;
};

// Parsed on first use; the compiler has already checked every file.
const Compiled& compiled() {
  // A local static is built once and not changed afterwards, so pointers into it stay valid.
  static const Compiled data = [] {
    Compiled c;
    for (std::size_t i = 0; i < resdata::kTextCount; ++i) {
      const resdata::TextEntry& e = resdata::kTexts[i];
      std::string_view type = e.type;
      if (type == "dialog") {
        res::DialogTemplate d;
        // The parse functions return something that tests false on success. A text that fails is
        // left out, and its id then looks unknown.
        if (!res::parseDialog(e.text, d)) c.dialogs.emplace(d.id, std::move(d));
      } else if (type == "menu") {
        res::MenuTemplate m;
        if (!res::parseMenu(e.text, m)) c.menus.emplace(m.id, std::move(m));
      } else if (type == "accelerators") {
        res::AcceleratorTable a;
        if (!res::parseAccelerators(e.text, a)) c.accelerators.emplace(a.name, std::move(a));
      } else if (type == "bitmap" || type == "icon") {
        res::BitmapTemplate b;
        if (!res::parseBitmap(e.text, b)) c.bitmaps.emplace(b.id, std::move(b));
      }
    }
    return c;
  }();
  return data;
}

const resdata::StringEntry* findString(int id) {
  const resdata::StringEntry* begin = resdata::kStrings;
  const resdata::StringEntry* end = begin + resdata::kStringCount;
  // Binary search, so kStrings must be sorted by ascending id. For id 5 among 3, 7 and 9 it stops
  // at 7, which differs, and the answer is null.
  auto it = std::lower_bound(begin, end, id, [](const resdata::StringEntry& e, int v) { return e.id < v; });
  return it != end && it->id == id ? it : nullptr;
}

std::set<int>& missing() {
  static std::set<int> ids;
  return ids;
}

// Splits 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
QColor colourOf(uint32_t value) {
  if (value == res::kNoColour) return Qt::transparent;
  return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

void setPenBrush(QPainter& p, uint32_t pen, uint32_t brush) {
  p.setPen(pen == res::kNoColour ? QPen(Qt::NoPen) : QPen(colourOf(pen), 1));
  p.setBrush(brush == res::kNoColour ? QBrush(Qt::NoBrush) : QBrush(colourOf(brush)));
}

}  // namespace

zString loadString(int id) {
  if (const resdata::StringEntry* e = findString(id)) return zString(e->text, e->length);
  missing().insert(id);
  return {};
}

// Unlike loadString, asking here leaves no note among the missing ids.
bool hasString(int id) { return findString(id) != nullptr; }

std::set<int> stringIds() {
  std::set<int> ids;
  for (std::size_t i = 0; i < resdata::kStringCount; ++i) ids.insert(resdata::kStrings[i].id);
  return ids;
}

std::set<int> missingStringRequests() { return missing(); }

int findStringId(const zString& text) {
  if (text.empty()) return 0;
  for (std::size_t i = 0; i < resdata::kStringCount; ++i)
    if (resdata::kStrings[i].text == text) return resdata::kStrings[i].id;
  // printf patterns: turn each conversion into a wildcard
  static const std::regex conversion(R"(%[-+ #0]*(\*|\d+)?(\.(\*|\d+))?(l|ll|h)?[dioux Xcsfge])");
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  // Reached when no text is equal, so a fixed text wins over a pattern that would match as well.
  for (std::size_t i = 0; i < resdata::kStringCount; ++i) {
    std::string pattern(resdata::kStrings[i].text, resdata::kStrings[i].length);
    if (pattern.find('%') == std::string::npos) continue;
    std::string out;
    std::size_t last = 0;
    // "Page %d (%s)" becomes Page [\s\S]* \([\s\S]*\) and so matches "Page 3 (draft)".
    for (auto it = std::sregex_iterator(pattern.begin(), pattern.end(), conversion); it != std::sregex_iterator(); ++it) {
      out += std::regex_replace(pattern.substr(last, it->position() - last), special, "\\$&");
      // Stands for any text with line breaks, which a plain dot would not match.
      out += "[\\s\\S]*";
      last = it->position() + it->length();
    }
    // A percent sign but no conversion: the first loop has already compared this text.
    if (last == 0) continue;
    out += std::regex_replace(pattern.substr(last), special, "\\$&");
    if (std::regex_match(text, std::regex(out))) return resdata::kStrings[i].id;
  }
  return 0;
}

std::map<int, res::DialogTemplate>& runtimeDialogs() {
  static std::map<int, res::DialogTemplate> dialogs;
  return dialogs;
}

void addDialogTemplate(res::DialogTemplate dialog) {
  // Read before the move below empties the dialog.
  int id = dialog.id;
  // Replacing assigns into the existing map entry, so a pointer got earlier from dialogTemplate
  // now sees the new template.
  runtimeDialogs().insert_or_assign(id, std::move(dialog));
}

const res::DialogTemplate* dialogTemplate(int id) {
  if (auto made = runtimeDialogs().find(id); made != runtimeDialogs().end()) return &made->second;
  auto it = compiled().dialogs.find(id);
  return it == compiled().dialogs.end() ? nullptr : &it->second;
}

std::vector<int> compiledDialogIds() {
  std::vector<int> ids;
  for (const auto& entry : compiled().dialogs) ids.push_back(entry.first);
  return ids;
}

const res::MenuTemplate* menuTemplate(int id) {
  auto it = compiled().menus.find(id);
  return it == compiled().menus.end() ? nullptr : &it->second;
}

const res::AcceleratorTable* acceleratorTable(std::string_view name) {
  auto it = compiled().accelerators.find(name);
  return it == compiled().accelerators.end() ? nullptr : &it->second;
}

const res::BitmapTemplate* bitmapTemplate(int id) {
  auto it = compiled().bitmaps.find(id);
  return it == compiled().bitmaps.end() ? nullptr : &it->second;
}

QPixmap bitmap(int id) {
  const res::BitmapTemplate* b = bitmapTemplate(id);
  if (!b) return {};
  QImage image(b->width, b->height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  // Numbers and colours are read by position without a check; parseBitmap must have supplied
  // enough for each operation.
  for (const res::DrawOp& op : b->ops) {
    const std::vector<int>& n = op.numbers;
    if (op.op == "fill") {
      p.fillRect(image.rect(), colourOf(op.colours[0]));
    } else if (op.op == "rect") {
      setPenBrush(p, op.colours[0], op.colours[1]);
      // A one pixel pen covers one pixel more than the size given: width 10 at x 2 is drawn as 9
      // and covers 2 to 11.
      p.drawRect(n[0], n[1], n[2] - 1, n[3] - 1);
    } else if (op.op == "ellipse") {
      setPenBrush(p, op.colours[0], op.colours[1]);
      p.drawEllipse(n[0], n[1], n[2] - 1, n[3] - 1);
    } else if (op.op == "line") {
      p.setPen(QPen(colourOf(op.colours[0]), 1));
      p.drawLine(n[0], n[1], n[2], n[3]);
    } else if (op.op == "poly") {
      setPenBrush(p, op.colours[0], op.colours[1]);
      QPolygon polygon;
      // Takes the numbers in pairs; a single one left at the end is ignored.
      for (std::size_t i = 0; i + 1 < n.size(); i += 2) polygon << QPoint(n[i], n[i + 1]);
      p.drawPolygon(polygon);
    } else if (op.op == "text") {
      QFont font("DejaVu Sans");
      font.setPixelSize(n[2]);
      font.setBold(true);
      p.setFont(font);
      p.setPen(colourOf(op.colours[0]));
      p.drawText(n[0], n[1], QString::fromUtf8(op.text.c_str()));
    }
  }
  p.end();
  return QPixmap::fromImage(image);
}

QIcon icon(int id) {
  QPixmap pixmap = bitmap(id);
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

}  // namespace fw
