/*
 * Gives a display its zoom device on first request and keeps it in the display's attachment slot,
 * so later requests find the same object.
 */
#include "design/DisplayZoom.h"

#include "platform/framework/display/Display.h"

#include <memory>

namespace {

class DisplayZoomDevice : public ZoomDevice {
 public:
  explicit DisplayZoomDevice(const zDisplay& display) : display_(display) {}
  int32_t pixelsPerInchX() const override { return display_.pixelsPerInchX(); }
  int32_t pixelsPerInchY() const override { return display_.pixelsPerInchY(); }

 private:
  const zDisplay& display_;
};

}  // namespace

const ZoomDevice& zoomDeviceOf(zDisplay& display) {
  auto& slot = display.attachment();
  if (!slot) slot = std::make_shared<DisplayZoomDevice>(display);
  // The cast is unchecked, so the slot must hold no other type.
  return *static_cast<const DisplayZoomDevice*>(slot.get());
}
