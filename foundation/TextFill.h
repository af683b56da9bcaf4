// The one filler of string-table patterns. A table text is never handed to
// printf: its conversions (%s, %d, %u, %lu, %ld, %c, %.*f ...) are slots
// filled in order with texts the caller has already written.
#pragma once

#include "platform/framework/zString.h"

#include <initializer_list>
#include <vector>

// Each conversion of `pattern` takes the next of `values` as it stands (a
// value is never scanned for conversions again); a conversion without a value
// becomes empty and surplus values are ignored. "%%" gives one "%", and a "%"
// that starts no conversion stays as it is.
zString fillText(const zString& pattern, std::initializer_list<zString> values);
// The same for a number of values known only at run time.
zString fillText(const zString& pattern, const std::vector<zString>& values);
