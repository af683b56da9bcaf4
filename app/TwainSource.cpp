#include "app/TwainSource.h"

#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "platform/twain/Twain.h"

namespace {
constexpr int kErrorHeader = 25045;       // "ERROR:"
constexpr int kFirstTwainMessage = 28000;  // + the library's error code
}  // namespace

void selectTwainSource(Twain& twain, QWidget* parent) {
  if (twain.SelectSource(0)) return;
  const int code = twain.errorCode();
  if (code == Twain::kNoDetail) return;
  ResourceStringCache::Scope scope;
  MessageDialog box(parent, ResourceStringCache::text(kErrorHeader), ResourceStringCache::text(kFirstTwainMessage + code),
                    0, 0x10);
}
