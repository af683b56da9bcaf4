#include "design/DesignServices.h"

DesignServices& designServices() {
  static DesignServices services;
  return services;
}

zString designString(int stringId) {
  auto& s = designServices();
  return s.loadString ? s.loadString(stringId) : zString();
}

void designMessage(int stringId, const zString& second, int helpId, int style) {
  auto& s = designServices();
  if (s.message) s.message(stringId, second, helpId, style);
}
