// Controller of the "Gameplay" screen: the deck, the turns, the card, the duel
// intro and the screen's controls.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Engine.h"
#include "game/content/Chalenge.h"
#include "game/core/DoneList.h"
#include "game/core/GameData.h"
#include "game/core/NightKeeper.h"
#include "game/core/OwnCardDeck.h"
#include "game/core/SavedGame.h"
#include "game/core/UndoneIndex.h"
#include "game/screens/ScreenNotice.h"

class GameplayManager : public tovalo::Component {
 public:
  using Chalenge = HelperClass::Chalenge;

  // The live controller of the gameplay screen, or nullptr.
  static GameplayManager* instance;

  explicit GameplayManager(tovalo::GameObject& owner);
  ~GameplayManager() override;

  // ---- Fields, in the order the game knows them ----
  RosterRef players;
  Chalenge chalengeCurrent;
  std::vector<Chalenge> listChalenge;
  std::vector<Chalenge> listDuelChalenge;
  std::int32_t iCategory = 0;
  std::int32_t iUserSelected = 0;
  std::int32_t iNextQuestion = 0;
  std::int32_t iMinSip = 0, iMaxSip = 0;
  tovalo::GameObject* objbtnrate = nullptr;
  tovalo::GameObject* objlikedislike = nullptr;
  tovalo::GameObject* btnreport = nullptr;
  tovalo::GameObject* objreportconfirm = nullptr;
  tovalo::GameObject* duelCanvas = nullptr;
  tovalo::Label* tmptitle = nullptr;
  tovalo::Label* tmpdare = nullptr;
  tovalo::Animator* animbot = nullptr;
  tovalo::Animator* animcontent = nullptr;
  tovalo::Image* imgbackground = nullptr;
  tovalo::Image* duelBlackLineTop = nullptr;
  tovalo::Image* duelBlackLineBottom = nullptr;
  std::vector<tovalo::Color> colscat;
  tovalo::Button* clicknextButton = nullptr;
  tovalo::GameObject* moremodeScreen = nullptr;
  std::vector<tovalo::GameObject*> duelIntroSound;
  std::vector<tovalo::GameObject*> duelPictureArray;
  bool isDuel = false;
  tovalo::Animator* duelPanelAnimator = nullptr;
  tovalo::GameObject* _blackLineTop = nullptr;
  tovalo::GameObject* _blackLineBottom = nullptr;
  std::string duelTitleColor;
  std::string challengeTitleColor;
  tovalo::GameObject* fadeObj = nullptr;
  std::int32_t currentduelcount = 0;
  std::int32_t duelturn = 0;
  std::int32_t iNextDuel = 0;
  std::int32_t introDuelIndex = 0;
  std::int32_t chalengecount = 0;
  bool isShow = true;
  bool showRateDare = true;

  // ---- Deck and turns ----
  void LoadContent();
  void AdjustLevelforServer(std::int32_t lvl);
  void clickNext();
  bool questionIsOk();
  bool duelchalengeIsOk();
  std::int32_t CountListQuestionDone();
  void resetIdDone();
  void resetDuelIdDone();
  void resetInextQuestion();
  void reshuffle(std::vector<Chalenge>& texts);
  static std::int32_t ServerCategory(std::int32_t lvl);
  // Off, the next open challenge is found by testing each position in turn;
  // tests compare both ways.
  static inline bool useUndoneIndex = true;

  // ---- Card text ----
  std::string getfinalstring(const std::string& str);

  // ---- Duel intro ----
  tovalo::Routine duelCanvasShow(std::string player1, std::string player2);
  void closeDuelPanel(tovalo::GameObject* duelImageParent);
  tovalo::Routine delayTime(float delaytime);

  // ---- Controls ----
  void clicklikedislike(bool islike);
  // The card counts as shown and asks nothing of anyone; the next player's card follows.
  void clickskip();
  // Report the card on screen (offensive, broken, unsafe): asks first, then
  // tells the service and never deals the card on this phone again.
  void clickreport();
  void confirmreport(bool send);
  void clickrate();
  void clickbot();
  void goback();
  // The bottom bar's "end game": the group finishes and picks what comes next.
  void clickendgame();
  // Back to the categories (the browser's Back on the cards).
  void gobacklevel();
  // The answer to "leave this game?": yes leaves for the screen asked for.
  void confirmleave(bool yes);
  void MoreMode();
  void StartGameWhilePlaying(std::int32_t lvl);
  tovalo::Routine ShowHideChallenge(bool isShowAnim);

 protected:
  void Awake() override;
  void Start() override;

 private:
  tovalo::Routine ieLoadContent();
  tovalo::Routine delayMoreMode();
  tovalo::Routine delayStartInGame(std::int32_t lvl);

  void FindScreenObjects();
  // The name of the category played, as the category screen shows it.
  std::string CategoryName();
  void RegisterHandlers();
  // The end of every download: shuffle, deal the own cards, show the first card.
  void DealLists();
  void SetCardColor(std::int32_t colortemp);
  // The game kept card by card in the preferences, and continued from there.
  void SaveGame();
  void ForgetGame();
  void ResumeGame(SavedGame game);
  void RestoreCard(const SavedGame& game);
  // Leaving the cards asks once; without the question panel it leaves at once.
  void AskToLeave(const std::string& screen);
  // Whose turn it is, shown on a card that does not name them (a team's task,
  // an "everyone" card).
  void ShowTurn();
  // Shared by the normal and the duel cursor: true and recorded when the
  // challenge at cursor has not been shown yet.
  bool TestAndMark(const std::vector<Chalenge>& list, std::int32_t cursor, DoneList& done);
  int Draw(int lo, int hi) { return services().random->Range(lo, hi); }
  tovalo::PreferenceStore& prefs() const { return *services().prefs; }

  bool removed_ = false;  // a second controller that gave way to the live one
  // Shown while a download waits for its answer; two may wait at once.
  tovalo::GameObject* objwaitcontent_ = nullptr;
  int downloadsWaiting_ = 0;
  DoneList normalDone_;
  DoneList duelDone_;
  DoneList reported_;                  // cards this phone reported: never dealt again
  OwnCardDeck ownDeck_;                // the group's own cards, when mixed into the category
  UndoneIndex undone_;                 // speeds up the search for the next normal challenge
  std::int32_t cardColour_ = 0;        // the colour index the card shows
  std::optional<SavedGame> resuming_;  // the card to show again once the content is in
  std::string leaveFor_;
  bool offline_ = false;    // the offline set is played (no done list of its own)
  NightKeeper night_;       // who drinks what tonight, and the tally
  ScreenNotice voteTaken_;  // "thanks" as a vote moves on to the next card
};
