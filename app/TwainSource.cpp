/*
 * Runs the source choice through the Twain object and turns a failure code into a message.
 */
#include "app/TwainSource.h"

#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "platform/twain/Twain.h"
#include "resources/Ids.h"

void selectTwainSource(Twain& twain, QWidget* parent) {
  if (twain.SelectSource(0)) return;
  const int code = twain.errorCode();
  // Other codes are offsets into the message strings: code 3 shows string kFirstMessage + 3.
  if (code == Twain::kNoDetail) return;
  ResourceStringCache::Scope scope;
  MessageDialog box(parent, ResourceStringCache::text(ids::str::kErrorHeader),
                    ResourceStringCache::text(Twain::kFirstMessage + code), 0, MessageStyle::kErrorOk);
}

Twain::Chooser twainSourceChooser() {
  return [](const std::vector<Twain::SourceInfo>& sources, int current) {
    std::vector<zString> items;
    // Items keep the order of `sources`, so `current` marks the same entry in both lists.
    for (const Twain::SourceInfo& source : sources) items.push_back(source.name + "  (" + source.description + ")");
    return chooseFromList(items, current);
  };
}
