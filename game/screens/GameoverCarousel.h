// The arithmetic of the game-over carousel, without the screen: which
// category comes next or before, which example follows, and its term.
#pragma once

#include <cstdint>
#include <string>

class GameoverCarousel {
 public:
  static constexpr double kExampleSeconds = 4.5;

  // Pages run from 1 to count - 1: page 0 is never shown.
  static std::int32_t NextPack(std::int32_t pack, std::int32_t count) {
    ++pack;
    return pack >= count ? 1 : pack;
  }
  static std::int32_t PreviousPack(std::int32_t pack, std::int32_t count) {
    --pack;
    return pack <= 0 ? count - 1 : pack;
  }
  // 1 becomes 2; anything else becomes 1.
  static std::int32_t NextExample(std::int32_t example) { return example == 1 ? 2 : 1; }
  // "catexample" + category + example, e.g. catexample12.
  static std::string ExampleTerm(std::int32_t pack, std::int32_t example) {
    return "catexample" + std::to_string(pack) + std::to_string(example);
  }
};
