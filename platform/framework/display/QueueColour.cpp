#include "platform/framework/display/QueueColour.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <strings.h>

namespace {

// The colour choice of a driver's ColorModel option, or empty. Drivers name
// their colour models by these names; their grey ones (Gray, KGray, Mono)
// never match.
std::string colourModelChoice(const char* queue) {
  // ColorModel is a driver (PPD) option with no IPP attribute: only the
  // driver's own file names its choices, read through CUPS's PPD functions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const char* ppdPath = cupsGetPPD2(CUPS_HTTP_DEFAULT, queue);
  if (!ppdPath) return {};
  const std::string path = ppdPath;
  std::unique_ptr<ppd_file_t, void (*)(ppd_file_t*)> ppd(ppdOpenFile(path.c_str()), ppdClose);
  // CUPS gives a copy of the file for this call alone.
  unlink(path.c_str());
  if (!ppd) return {};
  const ppd_option_t* model = ppdFindOption(ppd.get(), "ColorModel");
#pragma GCC diagnostic pop
  if (!model) return {};
  static constexpr std::array<std::string_view, 8> kColourModels = {"RGB",  "CMYK", "Color", "Colour",
                                                                    "RGBA", "RGBW", "CMY",   "KCMY"};
  for (const std::string_view wanted : kColourModels)
    for (int i = 0; i < model->num_choices; ++i)
      if (strcasecmp(model->choices[i].choice, std::string(wanted).c_str()) == 0) return model->choices[i].choice;
  return {};
}

}  // namespace

QueueColour queueColour(const std::string& queue) {
  QueueColour answer;
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
  if (!dest) return answer;
  if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
    // A queue without the attribute (one without a driver) passes the job
    // on as it is: the colour in it reaches the printer.
    if (cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "print-color-mode")) {
      if (cupsCheckDestSupported(CUPS_HTTP_DEFAULT, dest, info, "print-color-mode", "color"))
        answer.options.emplace_back("print-color-mode", "color");
      else
        answer.colour = false;
    }
    cupsFreeDestInfo(info);
  }
  cupsFreeDests(1, dest);
  if (answer.colour)
    if (std::string model = colourModelChoice(queue.c_str()); !model.empty())
      answer.options.emplace_back("ColorModel", std::move(model));
  return answer;
}
