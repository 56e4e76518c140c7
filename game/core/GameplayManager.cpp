/*
 * Runs the card screen: gathers the cards, deals them, shows them in turn and saves the game after
 * each one. Start takes up a saved game or begins a new one, and both ways lead through
 * ieLoadContent, which fills a normal and a duel list from the phone, the service or the offline
 * texts. DealLists shuffles them and ends in RestoreCard or clickNext. The lists, cursors and
 * counters are shared members that survive the wait for a download, while the done lists in the
 * preferences tell which cards are still open.
 */
#include "GameplayManager.h"

#include <charconv>
#include <cstdlib>

#include "game/content/ContentService.h"
#include "game/content/CardCheck.h"
#include "game/content/JsonHelper.h"
#include "engine/DateTime.h"
#include "game/core/FinalString.h"

using tovalo::Color;
using tovalo::GameObject;
using tovalo::Routine;

GameplayManager* GameplayManager::instance = nullptr;

namespace {

// Marks a game without scheduled duels: clickNext tests currentduelcount == duelturn, and this
// value lies far beyond an ordinary count of cards.
constexpr std::int32_t kNoDuel = 99999;
// Bodies are logged whole up to this size; a huge feed would flood the log.
constexpr std::size_t kMaxLoggedBody = 4096;

// Entries may be parted by spaces, commas, tabs or newlines. One that does not parse is reported
// and left out, so the colours after it move down one index.
std::vector<Color> ParseColorTable(std::string_view text, tovalo::Engine& engine) {
  std::vector<Color> out;
  while (!text.empty()) {
    std::size_t start = text.find_first_not_of(" ,\n\t");
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    std::size_t end = text.find_first_of(" ,\n\t");
    std::string_view item = text.substr(0, end);
    if (auto c = tovalo::ParseHexColor(item))
      out.push_back(*c);
    else
      engine.ReportLayoutError("bad colour '" + std::string(item) + "' in data-colscat");
    if (end == std::string_view::npos) break;
    text.remove_prefix(end);
  }
  return out;
}

// The whole text must be a number: "12" is read, while "12a" and an empty text give false.
bool ParseDecimal(std::string_view text, std::int32_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

// Each done list has its own key prefix, to which the category number is added, so ids of normal
// cards, duels and reports do not mix.
GameplayManager::GameplayManager(GameObject& owner)
    : Component(owner),
      normalDone_(*owner.engine().services().prefs, "listquestiondone_qv"),
      duelDone_(*owner.engine().services().prefs, "duelchallengedone"),
      reported_(*owner.engine().services().prefs, "reportedchallenges"),
      ownDeck_(*owner.engine().services().prefs),
      night_(*owner.engine().services().prefs, *owner.engine().services().localization) {
  RegisterHandlers();
}

GameplayManager::~GameplayManager() {
  // A duplicate removed in Awake must not clear the pointer that belongs to the first instance.
  if (instance == this) instance = nullptr;
}

void GameplayManager::Awake() {
  engine().SetOrientation(tovalo::Orientation::LandscapeLeft);
  if (instance != nullptr && instance != this) {
    // Start tests this flag, so a duplicate neither takes the saved game nor begins a download.
    removed_ = true;
    engine().Destroy(gameObject());
    return;
  }
  instance = this;
  FindScreenObjects();
}

void GameplayManager::FindScreenObjects() {
  objbtnrate = &Require("objbtnrate");
  objlikedislike = &Require("objlikedislike");
  btnreport = &Require("btnreport");
  objreportconfirm = &Require("objreportconfirm");
  duelCanvas = &Require("duelCanvas");
  tmptitle = &RequireLabel("tmptitle");
  tmpdare = &RequireLabel("tmpdare");
  animbot = &RequireAnimator("animbot");
  animcontent = &RequireAnimator("animcontent");
  imgbackground = &RequireImage("imgbackground");
  duelBlackLineTop = &RequireImage("duelBlackLineTop");
  duelBlackLineBottom = &RequireImage("duelBlackLineBottom");
  clicknextButton = &RequireButton("clicknextButton");
  moremodeScreen = &Require("moremodeScreen");
  _blackLineTop = &Require("_blackLineTop");
  _blackLineBottom = &Require("_blackLineBottom");
  fadeObj = &Require("fadeObj");
  objwaitcontent_ = &Require("objwaitcontent");
  voteTaken_.Attach(engine().Find("objvotetaken"));
  for (const char* name : {"duelIntroSound", "duelPictureArray"}) {
    GameObject& list = Require(name);
    auto& out = std::string_view(name) == "duelIntroSound" ? duelIntroSound : duelPictureArray;
    // Emptied first so that a second call would not list the children twice.
    out.clear();
    for (std::size_t i = 0; i < list.childCount(); ++i) out.push_back(list.child(i));
  }
  colscat = ParseColorTable(gameObject().Attr("data-colscat"), engine());
  if (colscat.empty()) engine().ReportLayoutError("GameplayManager needs a colour table (data-colscat)");
  duelTitleColor = std::string(gameObject().Attr("data-duel-title-color"));
  challengeTitleColor = std::string(gameObject().Attr("data-challenge-title-color"));
}

void GameplayManager::Start() {
  if (removed_) return;
  // Taking the saved game also clears it in GameData, so a later gameplay screen starts a new one.
  if (std::optional<SavedGame> saved = GameData::TakeResume())
    ResumeGame(std::move(*saved));
  else
    LoadContent();
  Log("player count = " + std::to_string(GameData::PlayerList()->size()));
}

// ---- Game start ----

std::int32_t GameplayManager::ServerCategory(std::int32_t lvl) {
  // Screen numbers 1, 2 and 3 are the server's 2, 3 and 1. An unknown number falls back to 0.
  switch (lvl) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 3;
    case 3: return 1;
    case 4: return 4;
    case HelperClass::kOwnCategory: return HelperClass::kOwnCategory;
    default: return 0;
  }
}

std::string GameplayManager::CategoryName() {
  if (iCategory == HelperClass::kOwnCategory) return services().localization->Term("Own cards");
  // The inverse of ServerCategory: screen 3 is server 1, so entry 1 holds 3. A change to one table
  // needs the same change in the other.
  static constexpr int kScreenNumber[] = {0, 3, 1, 2, 4};  // by the server's number
  const int n = iCategory >= 0 && iCategory < 5 ? kScreenNumber[iCategory] : 0;
  return services().localization->Term(n == 1 && GameData::Soft() ? "Cat1 soft" : "Cat" + std::to_string(n));
}

void GameplayManager::AdjustLevelforServer(std::int32_t lvl) { iCategory = ServerCategory(lvl); }

void GameplayManager::LoadContent() {
  // The category comes first, because ieLoadContent reads iCategory to choose between the phone's
  // own cards and a download.
  AdjustLevelforServer(GameData::Category());
  iMinSip = prefs().GetInt("tovalomin");
  iMaxSip = prefs().GetInt("tovalomax");
  players = GameData::PlayerList();
  // Only a new game is counted here; ResumeGame leaves the number alone. clickNext reads it to
  // decide whether the rate dare is due.
  prefs().SetInt("todaygamecount", prefs().GetInt("todaygamecount") + 1);
  chalengecount = 0;
  iUserSelected = 0;
  iNextQuestion = 0;
  StartCoroutine(ieLoadContent());
}

// ---- Content download ----

Routine GameplayManager::ieLoadContent() {
  duelPanelAnimator = duelCanvas->animator();
  listChalenge.clear();
  listDuelChalenge.clear();
  // The index describes the list just emptied and has to be built again for the new one.
  undone_.Invalidate();
  _blackLineTop->SetActive(false);
  _blackLineBottom->SetActive(false);
  bool bsuccess = false;

  // The group's own cards are on this phone: nothing to download.
  if (iCategory == HelperClass::kOwnCategory) {
    offline_ = false;
    OwnCardDeck::Read(prefs(), CategoryName(), listChalenge, listDuelChalenge);
    // After the swap the duel list is empty, so the next lines set kNoDuel and the duels come up
    // as normal cards.
    if (listChalenge.empty()) std::swap(listChalenge, listDuelChalenge);  // duels alone play one by one
    currentduelcount = 0;
    // The upper bound of Draw is exclusive, as its use for list indexes shows, so the first duel
    // comes after 3, 4 or 5 cards.
    duelturn = listDuelChalenge.empty() ? kNoDuel : Draw(3, 6);
    Log("own cards: " + std::to_string(listChalenge.size()) + " cards, " + std::to_string(listDuelChalenge.size()) +
        " duels");
    DealLists();
    co_return;
  }

  const std::string category = std::to_string(iCategory);
  const std::string statement =
      tovalo::wire::FeedStatementFrom(services().localization->Term("QUERYSELECT"), iCategory,
                                      static_cast<std::int32_t>(GameData::PlayerList()->size()));
  StatementPost post{ContentService::ContentPath, statement, tovalo::wire::kFeedRownbr};
  Log(ContentService::Address(post));
  // A count rather than a flag, since downloads may overlap: with two running, the first to end
  // leaves 1 and the waiting sign stays up.
  ++downloadsWaiting_;
  objwaitcontent_->SetActive(true);
  tovalo::WebOutcome outcome = co_await tovalo::WaitForRequest(ContentService::Send(*services().web, post));
  objwaitcontent_->SetActive(--downloadsWaiting_ > 0);

  if (!outcome.succeeded) {
    Log(outcome.error);
  } else {
    Log(outcome.body.size() <= kMaxLoggedBody
            ? outcome.body
            : outcome.body.substr(0, kMaxLoggedBody) + "... (" + std::to_string(outcome.body.size()) + " bytes)");
    // An empty body, one the reader rejects, or one without a single usable
    // record would leave the screen without cards: it counts as a failure.
    if (outcome.body.empty()) {
      Log("content download: empty answer, playing the offline set");
    } else {
      auto feed = HelperClass::JsonHelper::getJsonArray<Chalenge>(outcome.body);
      for (const std::string& line : feed.skipped) Log(line);
      if (!feed.parsed) {
        Log("content download: feed rejected (" + feed.error + "), playing the offline set");
      } else {
        // The lists the controller holds now: a newer download may have replaced them.
        for (Chalenge& c : feed.array) {
          // Cards reported on this phone are left out before the split, so neither list can bring
          // them back.
          if (reported_.Contains(iCategory, c.id)) continue;
          if (c.question.find("vs") != std::string::npos)
            listDuelChalenge.push_back(std::move(c));
          else
            listChalenge.push_back(std::move(c));
        }
        // Duels alone are not enough, because clickNext does nothing without a normal card.
        if (listChalenge.empty()) {
          Log("content download: the feed holds no normal challenges, playing the offline set");
        } else {
          currentduelcount = 0;
          duelturn = listDuelChalenge.empty() ? kNoDuel : Draw(3, 6);
          bsuccess = true;
        }
      }
    }
  }

  // A failed download still counts as a success when the lists hold at least 21 normal cards and
  // two duels, which another run of this coroutine may have added during the wait.
  if (listChalenge.size() > 20 && listDuelChalenge.size() >= 2) bsuccess = true;
  Log(std::string("bsuccess : ") + (bsuccess ? "True" : "False"));

  offline_ = !bsuccess;
  if (!bsuccess) {
    std::string text = services().localization->Term("content" + category);
    HelperClass::ReplaceAllText(text, "%s", "{Player1}");
    HelperClass::ReplaceAllText(text, "%a", "{Player2}");
    for (const std::string& piece : HelperClass::SplitText(text, '&')) {
      // "3_x_%s drinks" gives colour 3 and the text "{Player1} drinks". fields[1] is not read, and
      // the text ends at the next underscore.
      std::vector<std::string> fields = HelperClass::SplitText(piece, '_');
      std::int32_t colour = 0;
      if (fields.size() < 3 || !ParseDecimal(fields[0], colour)) {
        Log("offline challenge skipped: '" + piece + "'");
        continue;
      }
      // Offline cards are headed by their own category: the colour names a kind of card
      // that need not be the category's (a warm-up heading on a wild card reads wrong).
      Chalenge c{-1, colour, CategoryName(), fields[2]};
      // Stricter than for the feed, where "vs" anywhere makes a duel: here the bold pair of names
      // must be there in one of two spellings. The test works on placeholders, so it relies on %s
      // and %a having been replaced.
      if (piece.find("<b>{Player1}</b> vs <b>{Player2}</b>") != std::string::npos ||
          piece.find("<b>{Player1} vs {Player2}</b>") != std::string::npos)
        listDuelChalenge.push_back(std::move(c));
      else
        listChalenge.push_back(std::move(c));
    }
    Log("connect server not success, list chalenge  = " + std::to_string(listChalenge.size()) +
        ", list duel chalenge = " + std::to_string(listDuelChalenge.size()));
    // Offline play schedules no duel turn, even when duel cards were found.
    duelturn = kNoDuel;
  }
  DealLists();
}

void GameplayManager::DealLists() {
  reshuffle(listChalenge);
  reshuffle(listDuelChalenge);
  introDuelIndex = Draw(0, static_cast<int>(duelPictureArray.size()));
  ownDeck_.Deal(iCategory, services().localization->Term("Own cards"), *services().random);
  // A resumed game shows its saved card instead of drawing one. resuming_ is emptied afterwards so
  // that a later deal goes on to clickNext.
  if (resuming_) {
    RestoreCard(*resuming_);
    resuming_.reset();
  } else {
    clickNext();
  }
}

// ---- A game kept across a reload ----

void GameplayManager::SaveGame() {
  SavedGame g;
  g.savedAt = tovalo::ToLocalSeconds(services().clock->Now());
  g.category = GameData::Category();
  g.serverCategory = iCategory;
  if (players) g.players = *players;
  g.userSelected = iUserSelected;
  g.nextQuestion = iNextQuestion;
  g.nextDuel = iNextDuel;
  g.cardCount = chalengecount;
  g.duelCount = currentduelcount;
  g.duelTurn = duelturn;
  g.cardId = chalengeCurrent.id;
  // The colour in use, not the card's own colortemp: the first card of a game is shown in colour 0
  // whatever its record says.
  g.cardColour = cardColour_;
  // These flags and the two texts are read off the screen, so a restored card looks as it did,
  // with the same names, sips and letter already filled in.
  g.duelCard = _blackLineTop->activeSelf();
  g.votes = objlikedislike->activeSelf();
  g.rate = objbtnrate->activeSelf();
  g.title = tmptitle->text();
  g.text = tmpdare->text();
  // A game of fewer than two names cannot be continued (and is not kept).
  if (g.players.size() < 2 || g.text.empty())
    prefs().DeleteKey(SavedGame::Key);
  else
    prefs().SetString(SavedGame::Key, g.Encode());
}

void GameplayManager::ForgetGame() { prefs().DeleteKey(SavedGame::Key); }

void GameplayManager::ResumeGame(SavedGame game) {
  Log("continuing the saved game, card " + std::to_string(game.cardCount));
  iCategory = game.serverCategory;
  // The sip limits are read from the preferences as they are now, since the saved game does not
  // supply them.
  iMinSip = prefs().GetInt("tovalomin");
  iMaxSip = prefs().GetInt("tovalomax");
  players = std::make_shared<Roster>(game.players);
  chalengecount = game.cardCount;
  iUserSelected = game.userSelected;
  iNextQuestion = game.nextQuestion;
  iNextDuel = game.nextDuel;
  // The move comes after every read of game above, because it may leave the fields empty.
  // DealLists finds the game here once the cards are loaded.
  resuming_ = std::move(game);
  StartCoroutine(ieLoadContent());
}

void GameplayManager::RestoreCard(const SavedGame& game) {
  // The download drew a new duel schedule; the game's own goes on where it was.
  if (listDuelChalenge.empty() || duelturn == kNoDuel) {
    duelturn = kNoDuel;
  } else if (game.duelTurn != kNoDuel && game.duelCount < game.duelTurn) {
    // With 3 cards counted and a duel due at 5, the duel is still two cards away, so the old
    // numbers return. Had the turn been reached or passed, the fresh draw would stand.
    currentduelcount = game.duelCount;
    duelturn = game.duelTurn;
  }
  // The list has been loaded and shuffled anew and may be shorter than before, so the saved cursor
  // may point past its end.
  if (iNextQuestion >= static_cast<std::int32_t>(listChalenge.size())) iNextQuestion = 0;
  // The id and colour are enough here: the title and text go straight to the labels in their
  // finished form.
  chalengeCurrent = Chalenge{game.cardId, game.cardColour, "", ""};
  tmptitle->SetText(game.title);
  tmpdare->SetText(game.text);
  SetCardColor(game.cardColour);
  _blackLineTop->SetActive(game.duelCard);
  _blackLineBottom->SetActive(game.duelCard);
  objlikedislike->SetActive(game.votes);
  objbtnrate->SetActive(game.rate);
  StartCoroutine(ShowHideChallenge(isShow));
  ShowTurn();
  SaveGame();
}

// ---- Deck ----

void GameplayManager::reshuffle(std::vector<Chalenge>& texts) {
  const int n = static_cast<int>(texts.size());
  if (n < 2) return;
  // The undone index goes by position in listChalenge, so moving the cards makes it stale.
  // Shuffling the duel list does not affect it.
  if (&texts == &listChalenge) undone_.Invalidate();
  for (int i = 0; i < n; ++i) {
    // Position i swaps with one from i to n - 1, itself included; with an even Draw each order is
    // equally likely.
    int j = Draw(i, n);
    if (j != i) std::swap(texts[static_cast<std::size_t>(i)], texts[static_cast<std::size_t>(j)]);
  }
}

bool GameplayManager::TestAndMark(const std::vector<Chalenge>& list, std::int32_t cursor, DoneList& done) {
  // A cursor outside the list counts as a refused card, which lets the callers' loops step on and
  // wrap.
  if (cursor < 0 || static_cast<std::size_t>(cursor) >= list.size()) return false;
  const Chalenge& c = list[static_cast<std::size_t>(cursor)];
  // Offline cards share the id -1, so marking one as done would close them all; they are accepted
  // without a look at the done list.
  if (c.id != -1) {
    if (done.Contains(iCategory, c.id)) return false;
    done.Add(iCategory, c.id);
    // Keeps the index in step with the done list. Duels are left out, as the index covers normal
    // cards alone.
    if (&done == &normalDone_) undone_.MarkDone(c.id);
  }
  // Both counts rise only for a card that is accepted, so positions skipped in the search do not
  // bring the next duel closer.
  ++chalengecount;
  ++currentduelcount;
  return true;
}

bool GameplayManager::questionIsOk() { return TestAndMark(listChalenge, iNextQuestion, normalDone_); }

bool GameplayManager::duelchalengeIsOk() { return TestAndMark(listDuelChalenge, iNextDuel, duelDone_); }

std::int32_t GameplayManager::CountListQuestionDone() { return normalDone_.Count(iCategory); }

void GameplayManager::resetInextQuestion() {
  iNextQuestion = 0;
  Log("reset inextquestion");
}

void GameplayManager::resetIdDone() {
  Log("ALL DONE, RESET QV");
  iNextQuestion = 0;
  // The index is dropped along with the done list it was built from; otherwise it would still hold
  // the old marks.
  normalDone_.Clear(iCategory);
  undone_.Invalidate();
  ownDeck_.NewRound();
}

void GameplayManager::resetDuelIdDone() {
  Log("ALL DONE, reset duel");
  iNextDuel = 0;
  duelDone_.Clear(iCategory);
}

void GameplayManager::SetCardColor(std::int32_t colortemp) {
  if (colscat.empty()) return;
  if (colortemp < 0 || static_cast<std::size_t>(colortemp) >= colscat.size()) {
    Log("colortemp " + std::to_string(colortemp) + " is outside the colour table, using colour 0");
    colortemp = 0;
  }
  // Kept after the fallback, so SaveGame stores a valid index: colour 12 in a table of 6 is stored
  // as 0.
  cardColour_ = colortemp;
  imgbackground->SetColor(colscat[static_cast<std::size_t>(colortemp)]);
}

void GameplayManager::clickNext() {
  // With no cards the search below could never find an open one and would not end.
  if (listChalenge.empty()) return;
  StartCoroutine(ShowHideChallenge(isShow));
  ++iNextQuestion;

  const std::int32_t n = static_cast<std::int32_t>(listChalenge.size());
  // The offline set's cards are never entered in the done list, so what the list
  // holds (the category's online cards) says nothing of them: counted, it sent
  // the cursor back every few cards and only those few came round.
  if (chalengecount != 0 && !offline_) {
    const std::int32_t done = CountListQuestionDone();
    if (done != 0) {
      // Equal counts have their own branch because n - done would be 0, and a remainder by 0 is
      // undefined. abs covers a done list longer than the deck: 40 cards and 45 done give 5, so
      // the cursor goes back at every fifth card.
      if (n == done) {
        resetInextQuestion();
      } else if (chalengecount % std::abs(n - done) == 0) {
        resetInextQuestion();
      }
    }
  }
  if (iNextQuestion >= n) {
    reshuffle(listChalenge);
    iNextQuestion = 0;
  }

  ++iUserSelected;
  if (iUserSelected >= static_cast<std::int32_t>(players ? players->size() : 0)) iUserSelected = 0;

  // The rate dare: card 20 of a game, once a day, for a group on its second game or more.
  const bool rateDareDue = prefs().GetInt("showratedare") == 1 && prefs().GetInt("todaygamecount") >= 2;
  const bool offerRateDare = showRateDare && rateDareDue;

  std::string cardText;
  if (currentduelcount == duelturn) {
    _blackLineTop->SetActive(true);
    _blackLineBottom->SetActive(true);
    const std::int32_t duels = static_cast<std::int32_t>(listDuelChalenge.size());
    if (iNextDuel >= duels) {
      reshuffle(listDuelChalenge);
      iNextDuel = 0;
    }
    if (duels > 0) {
      // The loop ends after one wrap at most: resetDuelIdDone empties the done list, so the next
      // card tested is open.
      while (!duelchalengeIsOk()) {
        ++iNextDuel;
        if (iNextDuel >= duels) {
          iNextDuel = 0;
          resetDuelIdDone();
          reshuffle(listDuelChalenge);
        }
      }
      const Chalenge& c = listDuelChalenge[static_cast<std::size_t>(iNextDuel)];
      tmptitle->SetText("<color=#" + duelTitleColor + ">" + c.title + "</color>");
      chalengeCurrent = c;
      SetCardColor(c.colortemp);
      isDuel = true;
      cardText = c.question;
    }
  } else if (const Chalenge* own = ownDeck_.Turn(*services().random)) {
    // Mixed in: the category's cursor waits for its next turn.
    --iNextQuestion;
    // Raised by hand because an own card does not pass through TestAndMark. The cursor may now be
    // -1, if it had just wrapped to 0; the next call raises it to 0 again.
    ++chalengecount;
    ++currentduelcount;
    isDuel = HelperClass::IsDuelText(own->question);
    _blackLineTop->SetActive(isDuel);
    _blackLineBottom->SetActive(isDuel);
    tmptitle->SetText("<color=#" + (isDuel ? duelTitleColor : challengeTitleColor) + ">" + own->title + "</color>");
    chalengeCurrent = *own;
    SetCardColor(own->colortemp);
    cardText = own->question;
    // Nothing of an own card goes to the service.
    objbtnrate->SetActive(false);
    objlikedislike->SetActive(false);
    btnreport->SetActive(false);
  } else {
    _blackLineTop->SetActive(false);
    _blackLineBottom->SetActive(false);
    bool open = questionIsOk();
    if (!open && useUndoneIndex) {
      // Step straight to the next open challenge, or wrap when none is left:
      // the same card, log lines and draws as testing each position in turn.
      const int next = undone_.NextUndone(listChalenge, iNextQuestion + 1, normalDone_, iCategory);
      if (next < n) {
        iNextQuestion = next;
      } else {
        iNextQuestion = 0;
        resetIdDone();
        reshuffle(listChalenge);
      }
      open = questionIsOk();
    }
    // Tests position by position when the index is switched off, or when the card it pointed to
    // was refused.
    while (!open) {
      ++iNextQuestion;
      if (iNextQuestion >= n) {
        iNextQuestion = 0;
        resetIdDone();
        reshuffle(listChalenge);
      }
      open = questionIsOk();
    }
    const Chalenge& c = listChalenge[static_cast<std::size_t>(iNextQuestion)];
    tmptitle->SetText("<color=#" + challengeTitleColor + ">" + c.title + "</color>");
    chalengeCurrent = c;
    // questionIsOk has already counted this card, so the first of a game has chalengecount 1 and
    // gets colour 0.
    SetCardColor(chalengecount <= 1 ? 0 : c.colortemp);
    isDuel = false;
    cardText = c.question;
    if (offerRateDare && chalengecount == 20) {
      // The dare takes the place of a question already marked done and counted, so that card is
      // not shown this time.
      cardText = services().localization->Term("Rate dare");
      tmptitle->SetText("");
      objbtnrate->SetActive(true);
      objlikedislike->SetActive(false);
      // The stored 0 keeps later games from offering the dare until the preference is set to 1
      // again; the member does the same for this game.
      prefs().SetInt("showratedare", 0);
      showRateDare = false;
    } else {
      objbtnrate->SetActive(false);
      // An own card is never posted; an offline card has no id the service knows.
      const bool own = HelperClass::IsOwnCardId(c.id);
      objlikedislike->SetActive(!own);
      btnreport->SetActive(c.id != -1 && !own);
    }
  }
  tmpdare->SetText(getfinalstring(cardText));
  // The order matters: ShowTurn searches the text just set, and SaveGame reads the labels and
  // buttons, so it comes last.
  ShowTurn();
  SaveGame();
}

void GameplayManager::ShowTurn() {
  tovalo::GameObject* turn = engine().Find("txtturn");
  if (!turn || !turn->label()) return;
  std::string who;
  if (players && iUserSelected >= 0 && static_cast<std::size_t>(iUserSelected) < players->size())
    who = (*players)[static_cast<std::size_t>(iUserSelected)];
  // The turn label is for cards that do not name the player whose turn it is: if the card says "A
  // drinks 2" and B is next, B is shown. Without a name the label is hidden.
  const bool named = who.empty() || tmpdare->text().find(who) != std::string::npos;
  turn->label()->SetText(named ? std::string() : who);
  turn->SetActive(!named);
}
