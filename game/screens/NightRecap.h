// The night's recap on the game-over screen: the cards played, the tally per
// player, the card liked most and the time played, shown on screen and as a
// PNG picture of the recap, handed to the share sheet (or downloaded).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "game/core/NightTally.h"
#include "game/screens/ScreenNotice.h"

class NightRecap : public tovalo::Component {
 public:
  explicit NightRecap(tovalo::GameObject& owner);

  static constexpr const char* kPictureName = "tovalo-night.png";

  void openrecap();
  void closerecap();
  void sharerecap();
  // Starts a new night: the tally is cleared.
  void newnight();

  // "1 h 05 min" / "12 min" in the current language.
  static std::string TimeText(const tovalo::Localization& terms, std::int64_t seconds);
  const std::vector<std::uint8_t>& picture() const { return png_; }

 protected:
  void Awake() override;

 private:
  void Fill(const NightTally& tally);
  tovalo::Routine MakePicture();

  tovalo::GameObject* panel_ = nullptr;
  tovalo::GameObject* card_ = nullptr;  // what the picture shows
  tovalo::GameObject* rows_ = nullptr;
  tovalo::GameObject* rowTemplate_ = nullptr;
  tovalo::Button* share_ = nullptr;
  std::vector<std::uint8_t> png_;
  std::uint64_t pictureOf_ = 0;  // which fill the picture was made of
  std::uint64_t fills_ = 0;
  ScreenNotice notice_;
};
