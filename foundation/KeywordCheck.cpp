/*
 * Decides whether an entry may be accepted. validateKeyword looks at the format result first, then
 * has findReservedWord search the id range, and on a hit passes the formatted message to the
 * refusal callback.
 */
#include "foundation/KeywordCheck.h"

#include "foundation/TextFill.h"

#include <algorithm>
#include <cctype>

namespace {

// The reserved words are ASCII; so is their comparison.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Passing both ends makes texts of different length unequal; unsigned char keeps toupper's
  // argument in its valid range.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::toupper(x) == std::toupper(y);
  });
}

constexpr std::size_t kMaxWord = 511;
constexpr std::size_t kMaxMessage = 1023;

}  // namespace

std::optional<zString> findReservedWord(std::string_view text, int firstId, int idCount,
                                        const StringLookup& lookup) {
  for (int i = 0; i < idCount; ++i) {
    std::optional<zString> word = lookup(firstId + i);
    if (!word) continue;
    // Cut before comparing, so a longer table word is matched by its first 511 characters.
    if (word->size() > kMaxWord) word->resize(kMaxWord);
    if (equalsIgnoringAsciiCase(*word, text)) return word;
  }
  return std::nullopt;
}

zString formatKeywordMessage(std::string_view pattern, std::string_view word) {
  zString message = fillText(zString(pattern), {zString(word)});
  if (message.size() > kMaxMessage) message.resize(kMaxMessage);
  return message;
}

bool validateKeyword(bool formatValid, std::string_view text, int firstId, int idCount,
                     const StringLookup& lookup, std::string_view pattern, const KeywordRefusal& refuse) {
  if (!formatValid) {
    if (refuse) refuse(nullptr);
    return false;
  }
  const std::optional<zString> word = findReservedWord(text, firstId, idCount, lookup);
  if (!word) return true;
  // The message is a temporary, so the pointer is valid only during the call; a callback that
  // needs it later must copy it.
  if (refuse) refuse(formatKeywordMessage(pattern.empty() ? "%s" : pattern, *word).c_str());
  return false;
}
