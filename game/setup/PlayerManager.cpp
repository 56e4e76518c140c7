/*
 * Runs the roster screen from the stored preferences to the start of a game. Awake fills the rows,
 * the sip range and the options, then either goes straight on to a saved game or stays here and
 * sees to the rating popup. While the screen is open, the rows under objparent are the working
 * roster; listPlayer and the stored text follow them once SavePlayerList has run. The handlers the
 * layout calls check their input against those rows and fields, store what they accept and answer
 * refusals through notice_. Screen changes, saving and the wording request involve coroutines, so
 * their effects arrive after the handler returns.
 */
#include "PlayerManager.h"

#include <memory>

#include "game/content/ContentService.h"
#include "game/core/AppLinks.h"
#include "game/core/FinalString.h"
#include "engine/DateTime.h"
#include "game/core/NightTally.h"
#include "game/core/OwnCardDeck.h"
#include "game/core/SavedGame.h"
#include "game/setup/PlayerName.h"
#include "game/setup/RatingDay.h"
#include "game/setup/SipRange.h"
#include "game/setup/manageentryname.h"

using tovalo::HandlerArgs;
using tovalo::Routine;

PlayerManager* PlayerManager::instance = nullptr;

namespace {
// Holds the names joined by "=", so "Ann=Bob" is two players. PlayerName::Clean strips that
// character from typed names, which keeps the separator unambiguous.
constexpr const char* kRosterKey = "brevoxplayers";
constexpr const char* kMinKey = "tovalomin";
constexpr const char* kMaxKey = "tovalomax";
}  // namespace

PlayerManager::PlayerManager(tovalo::GameObject& owner) : Component(owner) {
  Handler("addplayer", [this](const HandlerArgs&) { addplayer(); });
  Handler("savePlayer", [this](const HandlerArgs&) { savePlayer(); });
  Handler("changeMinimumSipAmount", [this](const HandlerArgs&) { changeMinimumSipAmount(); });
  Handler("changeMaximumSipAmount", [this](const HandlerArgs&) { changeMaximumSipAmount(); });
  Handler("ClickPlay", [this](const HandlerArgs&) { ClickPlay(); });
  Handler("clickrate", [this](const HandlerArgs&) { clickrate(); });
  Handler("clickrateonpopup", [this](const HandlerArgs& a) {
    // The raw text is checked before it is read as a bool, so a misspelt argument in the layout is
    // reported.
    const std::string v = a.Text(0);
    if (v != "true" && v != "false")
      engine().ReportLayoutError("clickrateonpopup wants true or false, got '" + v + "'");
    clickrateonpopup(a.Bool(0));
  });
}

// The pointer is cleared only by the object it names; another instance going away must leave the
// live one registered.
PlayerManager::~PlayerManager() {
  if (instance == this) instance = nullptr;
}

void PlayerManager::FindScreenObjects() {
  playtxt_in_playbtn_tmp = &RequireLabel("playtxt_in_playbtn_tmp");
  rowTemplate = &Require("rowplayer");
  objparent = &Require("objparent");
  fieldname = &RequireInput("fieldname");
  inputmin = &RequireInput("inputmin");
  inputmax = &RequireInput("inputmax");
  objandroidratepopup = &Require("objandroidratepopup");
  soundbtn = &RequireAudio("soundbtn");
  soundbigbtn = &RequireAudio("soundbigbtn");
  sounderror = &RequireAudio("sounderror");
  notice_.Attach(engine().Find("objnotice"));
  // Without that component a row would be skipped by both RowNames and SavePlayerList, so its name
  // could never be saved.
  if (!rowTemplate->GetComponent<manageentryname>())
    engine().ReportLayoutError("the roster row 'rowplayer' carries no manageentryname");
}

// The order matters: the screen objects are found before rows are made from them, and options_ is
// loaded before MakeRow reads it. The saved game is tried last but one, because its result decides
// whether the rating popup may appear.
void PlayerManager::Awake() {
  MakeSingleton();
  FindScreenObjects();
  engine().SetOrientation(tovalo::Orientation::Portrait);

  listPlayer = std::make_shared<Roster>();
  options_ = PlayerOptions::Load(prefs());
  if (prefs().HasKey(kRosterKey)) {
    // Empty pieces ("Ann==Bob") come back as rows too: the stored text is the truth.
    for (const std::string& piece : HelperClass::SplitText(prefs().GetString(kRosterKey), '=')) {
      MakeRow(piece);
      listPlayer->push_back(piece);
    }
  }
  GameData::PlayerList(listPlayer);

  min = prefs().HasKey(kMinKey) ? prefs().GetInt(kMinKey) : SipRange::DefaultMin;
  max = prefs().HasKey(kMaxKey) ? prefs().GetInt(kMaxKey) : SipRange::DefaultMax;
  inputmin->SetText(std::to_string(min));
  inputmax->SetText(std::to_string(max));

  const bool resuming = ContinueSavedGame();
  DailyRatingBookkeeping(!resuming);
  StartCoroutine(ieLoadSoft());
}

bool PlayerManager::ContinueSavedGame() {
  // Only the first roster screen of a run: later ones come from the game itself.
  if (GameData::ResumeLookedFor()) return false;
  // Set before the checks below, so a missing, unreadable or stale save also uses up the one
  // attempt of this run.
  GameData::ResumeLookedFor(true);
  if (!prefs().HasKey(SavedGame::Key)) return false;
  std::optional<SavedGame> saved = SavedGame::Decode(prefs().GetString(SavedGame::Key));
  if (!saved) {
    // Unreadable: the roster as usual, and only the saved game is dropped.
    Log("saved game unreadable, starting at the roster");
    prefs().DeleteKey(SavedGame::Key);
    return false;
  }
  // Both times are local seconds, so the difference is the age in seconds. An age of exactly
  // kStaleSeconds still resumes; one second more drops the save.
  const std::int64_t age = tovalo::ToLocalSeconds(services().clock->Now()) - saved->savedAt;
  if (age > SavedGame::kStaleSeconds) {
    Log("saved game from another day, starting at the roster");
    prefs().DeleteKey(SavedGame::Key);
    return false;
  }
  if (saved->serverCategory == HelperClass::kOwnCategory && OwnCardStore(prefs()).Load().empty()) {
    // Deleted since (in another tab): a game of them would have nothing to deal.
    Log("saved game of the group's own cards, which are gone, starting at the roster");
    prefs().DeleteKey(SavedGame::Key);
    return false;
  }
  // The category is read out before the next line moves the saved game away; swapped, it would be
  // taken from a moved-from object.
  GameData::Category(saved->category);
  GameData::Resume(std::move(*saved));
  engine().LoadScreen("Gameplay");
  return true;
}

void PlayerManager::MakeSingleton() {
  if (instance != nullptr && instance != this) {
    engine().Destroy(gameObject());
    return;
  }
  instance = this;
}

// Builds one visible row and nothing else: the caller updates the list or starts the save. The
// name goes to a "txtname" descendant with a label, or else to the row's own label. A name without
// stored options shows the plain default.
void PlayerManager::MakeRow(const std::string& s) {
  tovalo::GameObject& row = engine().Instantiate(*rowTemplate, objparent);
  // The name shows as typed, tags and all.
  if (tovalo::GameObject* label = row.FindDescendant("txtname"); label && label->label())
    label->label()->SetText(tovalo::PlainRun(s));
  else if (row.label())
    row.label()->SetText(tovalo::PlainRun(s));
  if (auto* entry = row.GetComponent<manageentryname>()) {
    entry->Init(s);
    entry->ShowOption(options_.Get(s));
  }
}

// Replaces the whole option of that name and writes the full record at once, without waiting for a
// roster save.
void PlayerManager::SetPlayerOption(const std::string& name, const PlayerOption& option) {
  options_.Set(name, option);
  options_.Store(prefs());
  Log("options of " + name + ": " + (option.sober ? "no alcohol" : "drinks") +
      (option.limit > 0 ? ", limit " + std::to_string(option.limit) : std::string()));
}

void PlayerManager::RefuseLimit() {
  std::string text = services().localization->Term("Sip limit notice");
  HelperClass::ReplaceAllText(text, "%max%", std::to_string(PlayerOptions::kMaxLimit));
  notice_.Show(*this, text);
}

// ---- Roster ----

void PlayerManager::addplayer() {
  // Spaces at the ends are no part of a name: a row of spaces is an empty one.
  std::string name = PlayerName::Clean(fieldname->text());
  // The cleaned text goes back into the field before the checks, so after a refusal the player
  // sees the name that was judged: " Ann= " becomes "Ann".
  fieldname->SetText(name);
  if (name.empty()) {
    Log("name empty");
    fieldname->Select();
    notice_.ShowTerm(*this, "Name empty notice");
    return;
  }
  // Compared with the rows, not listPlayer, which lags until the coroutine has run. Two quick
  // additions of "Ann" and "ann" are therefore caught.
  if (PlayerName::Taken(RowNames(), name)) {
    Log("name taken: " + name);
    fieldname->Select();
    notice_.ShowTerm(*this, "Name taken notice");
    return;
  }
  MakeRow(name);
  fieldname->SetText("");
  // The next name is typed at once: the field keeps the focus (and a phone its keyboard).
  fieldname->Select();
  StartCoroutine(SavePlayerList());
}

// Reads the names from the live rows, leaving out those already marked for destruction, so a name
// just deleted can be added again in the same frame.
std::vector<std::string> PlayerManager::RowNames() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < objparent->childCount(); ++i) {
    tovalo::GameObject* row = objparent->child(i);
    if (row->pendingDestroy()) continue;
    if (auto* entry = row->GetComponent<manageentryname>()) names.push_back(entry->Name);
  }
  return names;
}

void PlayerManager::savePlayer() { StartCoroutine(SavePlayerList()); }

// Rebuilds the roster from the rows after a fixed step, then updates listPlayer, GameData, the
// stored text and the options together. It reads the rows when it resumes, so several pending
// saves all end with the current roster.
Routine PlayerManager::SavePlayerList() {
  co_await tovalo::WaitForFixedStep();
  std::string s;
  // A new list is filled and then swapped in, so the list handed out earlier is not changed under
  // whoever still holds it.
  auto list = std::make_shared<Roster>();
  for (std::size_t i = 0; i < objparent->childCount(); ++i) {
    tovalo::GameObject* row = objparent->child(i);
    // A row deleted in this frame is still a child until the frame ends.
    if (row->pendingDestroy()) continue;
    auto* entry = row->GetComponent<manageentryname>();
    if (!entry) continue;
    Log(entry->Name);
    // Tests the list, not the text: with an empty first name, "" and "Bob" give "=Bob", while a
    // test on s would lose the separator and one player.
    if (!list->empty()) s += "=";
    s += entry->Name;
    list->push_back(entry->Name);
  }
  listPlayer = list;
  GameData::PlayerList(listPlayer);
  Log("player list count / player manager = " + std::to_string(GameData::PlayerList()->size()));
  if (s.empty())
    prefs().DeleteKey(kRosterKey);
  else
    prefs().SetString(kRosterKey, s);
  // A name that left the roster takes its options with it.
  options_.KeepOnly(*list);
  options_.Store(prefs());
}

// ---- Sip range ----

void PlayerManager::changeMinimumSipAmount() {
  // A refused entry leaves min as it was and puts it back in the field. With min 2 and max 5,
  // typing "abc" shows 2 again and the notice names the range from SipRange::Floor to 5. The store
  // below then simply rewrites the old amount.
  auto v = SipRange::ReadWhole(inputmin->text());
  if (!v || !SipRange::MinAccepted(*v, max)) {
    inputmin->SetText(std::to_string(min));
    ShowSipRange(SipRange::Floor, max);
  } else
    min = *v;
  Log("min sip : " + std::to_string(min));
  prefs().SetInt(kMinKey, min);
}

// Mirrors the minimum: the current min is the lower bound here, so each amount is judged against
// the other one's last accepted value.
void PlayerManager::changeMaximumSipAmount() {
  auto v = SipRange::ReadWhole(inputmax->text());
  if (!v || !SipRange::MaxAccepted(*v, min)) {
    inputmax->SetText(std::to_string(max));
    ShowSipRange(min, SipRange::Cap);
  } else
    max = *v;
  Log("max sip : " + std::to_string(max));
  prefs().SetInt(kMaxKey, max);
}

void PlayerManager::ShowSipRange(std::int32_t lowest, std::int32_t highest) {
  std::string text = services().localization->Term("Sip range notice");
  HelperClass::ReplaceAllText(text, "%min%", std::to_string(lowest));
  HelperClass::ReplaceAllText(text, "%max%", std::to_string(highest));
  notice_.Show(*this, text);
}

void PlayerManager::StoreSipField(tovalo::InputField& field, const char* key, std::int32_t current) {
  // A field that holds no whole number stores the amount it last showed.
  prefs().SetInt(key, SipRange::ReadWhole(field.text()).value_or(current));
}

void PlayerManager::ClickPlay() {
  StoreSipField(*inputmin, kMinKey, min);
  StoreSipField(*inputmax, kMaxKey, max);
  // At least two players are needed. This counts the last saved list, so a row added a moment ago
  // counts once SavePlayerList has finished.
  if (listPlayer->size() > 1) {
    soundbigbtn->Play();
    StartCoroutine(delayToLevel());
  } else {
    sounderror->Play();
    fieldname->Select();
    notice_.ShowTerm(*this, "Two players notice");
  }
}

// The screen changes half a second after the press, once the sound has been started.
Routine PlayerManager::delayToLevel() {
  co_await tovalo::WaitForSeconds(0.5);
  engine().LoadScreen("Level");
}

// ---- Rating ----

void PlayerManager::StartRatingDay() {
  // A new day is a new night: the tally starts again.
  NightTally::Clear(prefs());
  // Both flags are armed again and the count returns to zero. Since the popup needs a count of at
  // least 1, it cannot appear on the visit that starts the day.
  prefs().SetInt("showrateus", 1);
  prefs().SetInt("showratedare", 1);
  prefs().SetInt("todaygamecount", 0);
}

// First settles which rating day it is, then decides on the popup from the values that leaves. The
// day step runs even when a saved game is about to open; only the popup is held back.
void PlayerManager::DailyRatingBookkeeping(bool mayShowPopup) {
  tovalo::LocalClock& clock = *services().clock;
  // The culture a start was written in is kept beside it, to read it back first.
  const auto storeStart = [&] {
    prefs().SetString("datepref", clock.FormatDateTime(clock.Now()));
    prefs().SetString("dateprefculture", clock.CultureName());
  };
  if (!prefs().HasKey("datepref")) {
    storeStart();
    StartRatingDay();
  } else if (RatingDay::StartsNewDay(clock, prefs().GetString("datepref"), clock.Now(),
                                     prefs().GetString("dateprefculture"))) {
    StartRatingDay();
    storeStart();
  }

  if (mayShowPopup && prefs().HasKey("todaygamecount") && !prefs().HasKey("rateuspopupfinished") &&
      prefs().GetInt("todaygamecount") >= 1) {
    // Showing the popup clears the flag, so a second visit on the same rating day takes the other
    // branch and hides it.
    if (prefs().GetInt("showrateus") != 0) {
      objandroidratepopup->SetActive(true);
      prefs().SetInt("showrateus", 0);
    } else {
      objandroidratepopup->SetActive(false);
    }
  }
}

void PlayerManager::clickrateonpopup(bool israte) {
  if (israte) clickrate();
  objandroidratepopup->SetActive(false);
  prefs().SetInt("showrateus", 0);
  // The popup condition asks only whether this key exists, so either answer ends the popup for
  // good, across new days too.
  prefs().SetInt("rateuspopupfinished", 1);
}

void PlayerManager::clickrate() { services().browser->OpenURL(AppLinks::StorePage); }

// ---- Soft wording ----

void PlayerManager::SetSoftWords() { StartCoroutine(ieLoadSoft()); }

// Asks the server which wording to use and sets the play button when the answer arrives. A failed
// request counts as soft, and a successful one is soft only if the body equals kSoftAnswer
// exactly.
Routine PlayerManager::ieLoadSoft() {
  StatementPost post{
      ContentService::SoftPath,
      tovalo::wire::SoftStatement(GameData::AppName, GameData::AppVersion, tovalo::wire::kSoftPlatformNumber),
      tovalo::wire::kSoftRownbr};
  tovalo::WebOutcome outcome = co_await tovalo::WaitForRequest(ContentService::Send(*services().web, post));
  if (!outcome.succeeded) {
    GameData::Soft(true);
    Log("error");
  } else {
    GameData::Soft(outcome.body == tovalo::wire::kSoftAnswer);
  }
  Log(std::string("Is soft : ") + (GameData::Soft() ? "True" : "False"));
  playtxt_in_playbtn_tmp->SetText(services().localization->Term(GameData::Soft() ? "Cheers soft" : "Cheers"));
}
