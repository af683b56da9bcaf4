// Set Default TWAIN Source (command 119).
#pragma once

class QWidget;
class Twain;

// Lets the user choose the default scanner source. When the scanner library
// cannot offer one (no scanner, no scanner service) the user is told why;
// a cancelled choice says nothing.
void selectTwainSource(Twain& twain, QWidget* parent);
