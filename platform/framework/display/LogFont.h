// The fields of a Windows LOGFONT, as the program's font records keep them.
#pragma once

#include <cstdint>

struct LogFont {
  int32_t height = 0;       // negative: character height in pixels
  int32_t width = 0;        // 0: natural width; else average width in pixels
  int32_t escapement = 0;   // tenths of a degree, counter-clockwise
  int32_t orientation = 0;
  int32_t weight = 0;       // 400 normal, 700 bold
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  char faceName[32] = {};   // zero-terminated
};
