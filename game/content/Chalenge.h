#pragma once

#include <cstdint>
#include <string>

namespace HelperClass {

// One challenge card as the content service sends it.
struct Chalenge {
  std::int32_t id = 0;         // -1: not from the service; never recorded as done
  std::int32_t colortemp = 0;  // index into the card's colour table
  std::string title;
  std::string question;  // template text: {Player1}, {Player2}, {sips}, ...
};

}  // namespace HelperClass
