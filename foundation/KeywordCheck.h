// The check of the keyword edit: an entry equal (without regard to case) to
// a word of a string-table range is refused. The string table is reached
// through a lookup function, so that any table can be plugged in.
#pragma once

#include "platform/framework/zString.h"

#include <functional>
#include <optional>
#include <string_view>

// The text of a string id, or none when the table lacks it.
using StringLookup = std::function<std::optional<zString>(int id)>;
// Told why an entry was refused: the formatted message, or null when the
// edit's own format check failed.
using KeywordRefusal = std::function<void(const char* message)>;

// The first word of ids firstId .. firstId + idCount - 1, in id order, that
// equals `text` without regard to case, spelt as the table spells it; ids the
// table lacks are skipped.
std::optional<zString> findReservedWord(std::string_view text, int firstId, int idCount,
                                        const StringLookup& lookup);

// The pattern filled with the word (fillText: the first conversion takes the
// word, any further one becomes empty). Cut to 1023 characters.
zString formatKeywordMessage(std::string_view pattern, std::string_view word);

// The whole validation: when the edit's own check failed, or the text is a
// reserved word, the refusal is told and the answer is false.
bool validateKeyword(bool formatValid, std::string_view text, int firstId, int idCount,
                     const StringLookup& lookup, std::string_view pattern, const KeywordRefusal& refuse);
