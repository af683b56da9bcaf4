// Windows-1252 framework strings <-> Qt strings. The only place where the
// program's texts meet Unicode.
#pragma once

#include <QString>

#include "platform/codepage/Cp1252.h"
#include "platform/framework/zString.h"

namespace fw {

inline QString toQt(const zString& text) { return QString::fromStdString(cp1252::toUtf8(text)); }
inline zString fromQt(const QString& text) { return cp1252::fromUtf8(text.toStdString()); }

}  // namespace fw
