// The game-over screen's carousel and controls, shared by its two controllers
// (GameoverManager and managegameover): one panel per category with two
// example challenges taking turns every 4.5 seconds.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Engine.h"
#include "game/screens/ScreenNotice.h"

class GameoverBase : public tovalo::Component {
 public:
  explicit GameoverBase(tovalo::GameObject& owner);

  std::vector<tovalo::GameObject*> objs;  // one panel per category; N = objs.size()
  tovalo::Label* txtexample = nullptr;
  tovalo::Label* wtf_title = nullptr;  // the title on the panel of category 1
  float fnext = 0;                     // seconds since start after which the next example is due
  std::int32_t iPackToDisplay = 1;
  std::int32_t iExample = 1;

  void gonext();
  void goprevious();
  // Starts a game in category lvl (the category screen's numbering).
  void ClickLvlGameOver(std::int32_t lvl);
  void goback();
  void gorate();
  void clickfacebook();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void ShowCorrectPack();
  void nextExample();

  // The team panel's own two name fields (absent in layouts without them).
  tovalo::InputField* inputteam1 = nullptr;
  tovalo::InputField* inputteam2 = nullptr;
  ScreenNotice notice_;
};
