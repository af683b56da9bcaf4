/*
 * Turns a photo problem into a message box; a picture refusal is first wrapped as such a problem.
 */
#include "windows/capture/PictureMessages.h"

void tellPhotoProblem(const PhotoProblem& problem) {
  const PhotoProblem::Message box = problem.message();
  if (box.headerId != 0) showMessage(box.headerId, box.text, box.helpId, box.style);
}

void tellPictureRefusal(const PictureRefusal& refusal) {
  tellPhotoProblem({PhotoProblem::kPictureRefused, refusal, {}});
}
