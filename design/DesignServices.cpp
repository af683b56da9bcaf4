#include "design/DesignServices.h"

#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "platform/framework/Resources.h"

DesignServices& designServices() {
  static DesignServices services;
  return services;
}

zString designString(int stringId) {
  return fw::loadString(stringId);
}

void designMessage(int stringId, const zString& second, int helpId, int style) {
  ResourceStringCache::Scope scope;
  MessageDialog box(nullptr, ResourceStringCache::text(stringId), second.c_str(), helpId, style);
}
