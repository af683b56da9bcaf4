// Colour on a CUPS queue. A queue without a driver, or one whose driver
// starts in grey, would otherwise print a colour badge in grey: the job asks
// for colour wherever the queue offers it.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct QueueColour {
  // False only for a queue that says it prints grey alone.
  bool colour = true;
  // Job options that ask the queue for colour (name, value).
  std::vector<std::pair<std::string, std::string>> options;
};

QueueColour queueColour(const std::string& queue);
