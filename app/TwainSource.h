// Set Default TWAIN Source (command 119).
#pragma once

#include "platform/twain/Twain.h"

class QWidget;

// Lets the user choose the default scanner source. When the scanner library
// cannot offer one (no scanner, no scanner service) the user is told why;
// a cancelled choice says nothing.
void selectTwainSource(Twain& twain, QWidget* parent);

// How the scanner library asks for a source: the list of the message seam,
// each source shown with its description.
Twain::Chooser twainSourceChooser();
