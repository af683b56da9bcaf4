// The framework's string class lives with the code page, below every room
// that passes program texts.
#pragma once

#include "platform/codepage/zString.h"
