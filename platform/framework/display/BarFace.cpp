/*
 * Keeps one process-wide list of bar-code faces behind a mutex; registering adds or replaces a
 * face, and finding hands out shared ownership, so a face in use outlives its replacement.
 */
#include "platform/framework/display/BarFace.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

namespace {

std::mutex registryMutex;

std::vector<std::shared_ptr<const BarFace>>& registry() {
  static std::vector<std::shared_ptr<const BarFace>> faces;
  return faces;
}

bool sameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

}  // namespace

void registerBarFace(std::shared_ptr<const BarFace> face) {
  std::lock_guard lock(registryMutex);
  auto& faces = registry();
  // Drops an old face of this name first, so that a name stays unique.
  std::erase_if(faces, [&](const auto& f) { return sameName(f->name, face->name); });
  faces.push_back(std::move(face));
}

std::shared_ptr<const BarFace> findBarFace(std::string_view name) {
  std::lock_guard lock(registryMutex);
  for (const auto& face : registry())
    if (sameName(face->name, name)) return face;
  return nullptr;
}
