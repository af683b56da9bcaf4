// What the user is told and asked about the open badge database's
// descriptor: the boxes of its read, open, save and making.
#pragma once

#include "database/dbData.h"

// Tells the user what kept the descriptor or its database from being read,
// opened, written or made; nothing for no problem.
void tellDescriptorProblem(const DescriptorProblem& problem);

// Tells the user which column kept the badge table from being bound;
// nothing for no problem.
void tellColumnProblem(const ColumnProblem& problem);

// The questions opening a badge database asks, as message boxes.
dbData::OpenQuestions openQuestionBoxes();

// Writes the descriptor to its own file (the previous file kept as ".bak"
// with `backup`), telling the user when it cannot.
bool saveDescriptor(BadgeDescriptor& descriptor, bool backup = true);
