// Controller of the "Player" screen: the roster, the sip range, the daily
// rating bookkeeping with its popup, and the soft-wording lookup.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "game/core/GameData.h"
#include "game/setup/PlayerOptions.h"
#include "game/screens/ScreenNotice.h"

class PlayerManager : public tovalo::Component {
 public:
  // The live roster controller, or nullptr.
  static PlayerManager* instance;

  explicit PlayerManager(tovalo::GameObject& owner);
  ~PlayerManager() override;

  // ---- Fields, in the order the game knows them ----
  tovalo::Label* playtxt_in_playbtn_tmp = nullptr;
  tovalo::GameObject* rowTemplate = nullptr;
  tovalo::GameObject* objparent = nullptr;
  RosterRef listPlayer;
  tovalo::InputField* fieldname = nullptr;
  tovalo::InputField* inputmin = nullptr;
  tovalo::InputField* inputmax = nullptr;
  std::int32_t min = 1;
  std::int32_t max = 5;
  tovalo::GameObject* objandroidratepopup = nullptr;
  tovalo::AudioSource* soundbtn = nullptr;
  tovalo::AudioSource* soundbigbtn = nullptr;
  tovalo::AudioSource* sounderror = nullptr;

  // ---- Handlers the layout binds ----
  void addplayer();
  void savePlayer();
  void changeMinimumSipAmount();
  void changeMaximumSipAmount();
  void ClickPlay();
  void clickrateonpopup(bool israte);
  void clickrate();
  // A row's options changed: kept at once.
  void SetPlayerOption(const std::string& name, const PlayerOption& option);
  // A limit that is not one: says what the field takes.
  void RefuseLimit();

 protected:
  void Awake() override;

 private:
  void MakeSingleton();
  void FindScreenObjects();
  void MakeRow(const std::string& s);
  // The popup is left alone when the screen goes straight on to a saved game.
  void DailyRatingBookkeeping(bool mayShowPopup);
  // Goes on to a saved game, at the first roster screen of a run; true then.
  bool ContinueSavedGame();
  void StartRatingDay();
  void SetSoftWords();
  // The names of the rows now on the roster, in order.
  std::vector<std::string> RowNames() const;
  void ShowSipRange(std::int32_t lowest, std::int32_t highest);
  void StoreSipField(tovalo::InputField& field, const char* key, std::int32_t current);
  tovalo::Routine SavePlayerList();
  tovalo::Routine delayToLevel();
  tovalo::Routine ieLoadSoft();
  tovalo::PreferenceStore& prefs() const { return *services().prefs; }

  ScreenNotice notice_;    // why a name, an amount or play was refused
  PlayerOptions options_;  // no alcohol and limits, by name
};
