// The group's own cards on the roster screen: a panel where a card is written,
// seen finished with the roster's names as it is typed, checked, kept on the
// phone, mixed into every category by a switch and shared by a link; and the
// question a shared link asks when the game opens with one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "game/content/OwnCards.h"
#include "game/screens/ScreenNotice.h"

class OwnCardsManager : public tovalo::Component {
 public:
  static OwnCardsManager* instance;

  explicit OwnCardsManager(tovalo::GameObject& owner);
  ~OwnCardsManager() override;

  // ---- Handlers the layout binds ----
  void openowncards();
  void closeowncards();
  void addowncard();
  void switchownmix();
  void deleteowncard(std::int32_t number);
  void answershared(bool add);

  // The card as the roster would see it now (sips at the range's top).
  std::string Finished(const std::string& text) const;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void Preview();
  void ShowCards();
  void ShowStored(bool kept);
  void AskShared();
  void ShowSharedRefusal(const std::string& why);
  std::string Term(const std::string& term) const { return services().localization->Term(term); }

  tovalo::GameObject* panel_ = nullptr;
  tovalo::InputField* input_ = nullptr;
  tovalo::Label* preview_ = nullptr;
  tovalo::GameObject* error_ = nullptr;
  tovalo::GameObject* list_ = nullptr;
  tovalo::GameObject* row_ = nullptr;
  tovalo::Label* mix_ = nullptr;
  tovalo::Button* mixSwitch_ = nullptr;
  tovalo::GameObject* share_ = nullptr;
  tovalo::GameObject* status_ = nullptr;
  tovalo::GameObject* shared_ = nullptr;
  tovalo::GameObject* sharedList_ = nullptr;
  tovalo::GameObject* sharedRow_ = nullptr;
  std::string typed_;                          // the field's text the preview shows
  std::vector<HelperClass::OwnCard> pending_;  // a link's new cards, until answered
  ScreenNotice notice_;
};

// One card of the panel's list; its delete control removes that card.
class OwnCardRow : public tovalo::Component {
 public:
  explicit OwnCardRow(tovalo::GameObject& owner);
  std::int32_t number = 0;
};
