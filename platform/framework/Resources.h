// The program's resources, looked up by type and id as the system asks for
// them: string table texts (Windows-1252), dialog templates, menus,
// accelerator tables, bitmaps and icons.
#pragma once

#include <set>
#include <string_view>
#include <vector>

#include <QIcon>
#include <QPixmap>

#include "resources/ResourceFormat.h"
#include "platform/framework/zString.h"

namespace fw {

// The text of string `id`; an empty text when the table lacks it (the id is
// then noted, see missingStringRequests).
zString loadString(int id);
bool hasString(int id);
// Every id in the table, ascending.
std::set<int> stringIds();
// Ids asked for through loadString that the table lacks, since the start.
std::set<int> missingStringRequests();

// The string id whose text equals `text`, or whose printf pattern (%d %s %c
// %ld %.*f ...) produces it; 0 when none does. Used to report which message
// a box showed.
int findStringId(const zString& text);

const res::DialogTemplate* dialogTemplate(int id);
// Adds or replaces a dialog template made at run time (dialogs whose rows
// depend on the data); a compiled one of the same id is hidden by it.
void addDialogTemplate(res::DialogTemplate dialog);
// Ids of the templates compiled from resources/dialogs, ascending.
std::vector<int> compiledDialogIds();
const res::MenuTemplate* menuTemplate(int id);
const res::AcceleratorTable* acceleratorTable(std::string_view name);
const res::BitmapTemplate* bitmapTemplate(int id);  // bitmaps and icons

// Drawn from the bitmap or icon resource; a null pixmap when there is none.
QPixmap bitmap(int id);
QIcon icon(int id);

}  // namespace fw
