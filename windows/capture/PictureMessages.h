// What the user is told when a picture file or a photo could not be read or
// written.
#pragma once

#include "photo/PhotoCodec.h"

// Tells why the codec could not load or save a photo, or why a picture
// file was refused; nothing where the problem has no box.
void tellPhotoProblem(const PhotoProblem& problem);
void tellPictureRefusal(const PictureRefusal& refusal);
