// The photo integrity check as the user meets it after opening a database:
// the question whether to run it now, its progress and wait boxes, and the
// box that tells what it found.
#pragma once

class PhotoStore;

// Runs the check when it is due and the user agrees; a postponed check is
// asked again at the next open.
void runIntegrityCheck(PhotoStore& photos);
