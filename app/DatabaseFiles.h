// The Open and Save As dialogs of badge database descriptors.
#pragma once

#include "platform/codepage/zString.h"

class dbData;

// Runs the Open dialog in the database folder: false for Cancel.
bool chooseDatabaseToOpen(zString& path);
// Chooses the file of a new badge database in the Save As dialog and makes
// it `db`'s own file, with the photo folder beside it; false for Cancel or
// when an existing file must not be overwritten.
bool chooseNewDatabaseFile(dbData& db);
