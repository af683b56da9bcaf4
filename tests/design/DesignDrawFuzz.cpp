// Designs read from arbitrary bytes are drawn in every mode on both sides:
// a damaged design may draw nonsense but must not crash, hang or overflow.
#include "design/BadgeDrawing.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  ObjectStream stream = ObjectStream::fromBytes(std::string(reinterpret_cast<const char*>(data), size));
  zStorable* object = nullptr;
  stream.readObjectRef(object);
  if (auto* card = dynamic_cast<Card*>(object)) {
    MemoryDisplay display(64, 48, 20);
    for (int32_t mode : {kDesignView, kAssignmentView, kBadgeView})
      for (int32_t side : {0, 1}) {
        const LoadedBadge loaded = loadBadge(*card, side, nullptr, display);
        BadgeView view;
        view.mode = mode;
        view.side = side;
        view.flag = 1;
        view.loaded = &loaded;
        drawBadge(*card, display, view);
      }
  }
  delete object;
  return 0;
}
