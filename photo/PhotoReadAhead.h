// The photos a page of badges is about to draw are read and decoded on other
// threads while the page is drawn, so that printing does not wait for each
// file in turn. While a read-ahead is alive, PhotoCodec::loadPhoto takes the
// pictures it has read; a file it could not read quietly is read by
// loadPhoto itself, which says why. Made and used on the GUI thread only.
#pragma once

#include "photo/DibImage.h"

#include <future>
#include <memory>
#include <string>
#include <vector>

class PhotoReadAhead {
 public:
  PhotoReadAhead();
  // Waits for the reads still running.
  ~PhotoReadAhead();
  PhotoReadAhead(const PhotoReadAhead&) = delete;
  PhotoReadAhead& operator=(const PhotoReadAhead&) = delete;

  // Starts reading `photoFile` (a program path) as a photo of `type`.
  void start(const std::string& photoFile, int type);

  // The picture read ahead for that file and type, handed over once; null
  // when none was started or it could not be read quietly.
  static std::unique_ptr<DibImage> take(const std::string& photoFile, int type);

 private:
  struct Read {
    std::string photoFile;
    int type;
    std::future<DibBlock> picture;
  };
  std::vector<Read> reads_;
  PhotoReadAhead* outer_;
};
