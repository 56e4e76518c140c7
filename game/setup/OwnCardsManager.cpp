/*
 * Lets the group write, preview, delete and mix in its own cards, and take over cards from a
 * shared link. The preferences hold the list: each change loads it through OwnCardStore, saves it,
 * and has ShowCards rebuild rows, mix switch and link from what is stored. Typing is noticed in
 * Update, which compares the field with typed_ and runs Preview on a difference. Cards from a link
 * wait in pending_ from AskShared until answershared adds or drops them.
 */
#include "OwnCardsManager.h"

#include "engine/SeededRandom.h"
#include "game/content/CardCheck.h"
#include "game/core/FinalString.h"
#include "game/core/GameData.h"
#include "game/core/OwnCardDeck.h"

using HelperClass::OwnCard;
using tovalo::GameObject;

// The way from a row back to its manager: set in Awake, used by OwnCardRow's delete handler.
OwnCardsManager* OwnCardsManager::instance = nullptr;

OwnCardsManager::OwnCardsManager(GameObject& owner) : Component(owner) {
  Handler("openowncards", [this](const tovalo::HandlerArgs&) { openowncards(); });
  Handler("closeowncards", [this](const tovalo::HandlerArgs&) { closeowncards(); });
  Handler("addowncard", [this](const tovalo::HandlerArgs&) { addowncard(); });
  Handler("switchownmix", [this](const tovalo::HandlerArgs&) { switchownmix(); });
  Handler("answershared", [this](const tovalo::HandlerArgs& a) { answershared(a.Bool(0)); });
}

OwnCardsManager::~OwnCardsManager() {
  // Cleared only by the manager it points to, so destroying an older one leaves a newer one
  // reachable.
  if (instance == this) instance = nullptr;
}

OwnCardRow::OwnCardRow(GameObject& owner) : Component(owner) {
  // The row knows only its card's number, set by ShowCards; the deletion itself is the manager's
  // work.
  Handler("deleteowncard", [this](const tovalo::HandlerArgs&) {
    if (OwnCardsManager::instance) OwnCardsManager::instance->deleteowncard(number);
  });
}

void OwnCardsManager::Awake() {
  instance = this;
  panel_ = &Require("objowncards");
  input_ = &RequireInput("inputowncard");
  preview_ = &RequireLabel("txtownpreview");
  error_ = &Require("txtownerror");
  list_ = &Require("objownlist");
  row_ = &Require("rowowncard");
  mix_ = &RequireLabel("txtownmix");
  mixSwitch_ = Require("btnownmix").button();
  share_ = &Require("objownshare");
  status_ = &Require("txtownstatus");
  shared_ = &Require("objownshared");
  sharedList_ = &Require("objownsharedlist");
  sharedRow_ = &Require("rowownshared");
  notice_.Attach(engine().Find("objnotice"));
  // Checked once here, because ShowCards passes over a row without the component and its delete
  // button would then have no card number.
  if (!row_->GetComponent<OwnCardRow>())
    engine().ReportLayoutError("the own card row 'rowowncard' carries no OwnCardRow");
  // The help names the markup as it is written, so it goes in as plain runs.
  std::string help = Term("Own cards help");
  HelperClass::ReplaceAllText(help, "%placeholders%", tovalo::PlainRun("{Player1} {Player2} {sips} {AtoZ}"));
  HelperClass::ReplaceAllText(help, "%duel%", tovalo::PlainRun(HelperClass::kDuelForms[0]));
  RequireLabel("txtownhelp").SetText(help);
}

void OwnCardsManager::Start() { AskShared(); }

void OwnCardsManager::Update() {
  // Preview stores the text it worked on in typed_, so it runs once per change and not on each
  // frame.
  if (panel_->activeSelf() && input_->text() != typed_) Preview();
}

// ---- The panel ----

void OwnCardsManager::openowncards() {
  panel_->SetActive(true);
  status_->SetActive(false);
  ShowCards();
  Preview();
  input_->Select();
}

void OwnCardsManager::closeowncards() { panel_->SetActive(false); }

std::string OwnCardsManager::Finished(const std::string& text) const {
  auto& prefs = *services().prefs;
  // The preview uses the stored maximum, or 5 if there is none: "Drink {sips}" then reads "Drink
  // 5".
  const int sips = prefs.HasKey("tovalomax") ? prefs.GetInt("tovalomax") : 5;
  std::string out = text;
  HelperClass::ReplaceAllText(out, "{sips}", std::to_string(sips));
  // A steady letter while the card is typed.
  tovalo::SeededRandom letters(1);
  HelperClass::FinalString final(*services().localization, letters);
  final.InputString = out;
  final.Value = sips;
  out = final.finalStr();
  const Roster empty;
  const RosterRef roster = GameData::PlayerList();
  const Roster& names = roster ? *roster : empty;
  // A missing or empty name falls back to the term "Player" and its position: with one player in
  // the roster, the second name ends in 2.
  auto name = [&](std::size_t i) {
    if (i < names.size() && !names[i].empty()) return names[i];
    return Term("Player") + " " + std::to_string(i + 1);
  };
  // Names go in last and as plain runs, so braces or markup in a player's name are not worked on
  // by the steps above.
  return HelperClass::ReplaceNames(out, tovalo::PlainRun(name(0)), tovalo::PlainRun(name(1)));
}

void OwnCardsManager::Preview() {
  typed_ = input_->text();
  const std::string text = HelperClass::TidyOwnCard(typed_);
  // An empty field is not a mistake while typing: it gives neither a preview nor an error.
  const auto problem = text.empty() ? std::nullopt : HelperClass::CheckOwnCard(text);
  preview_->SetText(text.empty() || problem ? std::string() : Finished(text));
  if (!text.empty()) status_->SetActive(false);  // "saved" was about the card before
  error_->SetActive(problem.has_value());
  if (problem && error_->label())
    error_->label()->SetText(HelperClass::DescribeOwnCardProblem(*problem, *services().localization));
}

void OwnCardsManager::ShowCards() {
  OwnCardStore store(*services().prefs);
  const std::vector<OwnCard> cards = store.Load();
  // The old rows go at the end of the frame.
  for (std::size_t i = 0; i < list_->childCount(); ++i) engine().Destroy(*list_->child(i));
  for (const OwnCard& card : cards) {
    GameObject& row = engine().Instantiate(*row_, list_);
    // Ties the row to the card's number and not to its place in the list, so deleting another card
    // does not change what this row deletes.
    if (auto* r = row.GetComponent<OwnCardRow>()) r->number = card.number;
    if (GameObject* text = row.FindDescendant("txtowncardtext"); text && text->label())
      text->label()->SetText(tovalo::PlainRun(card.text));
  }
  mix_->SetText(Term(store.Mixed() ? "Own cards mix on" : "Own cards mix off"));
  // A switch: its state is told to assistive technology, not only in its words.
  if (mixSwitch_) mixSwitch_->SetPressed(store.Mixed());
  share_->SetActive(!cards.empty());
  // The link is built anew from the whole list on each call; without cards the text passed on is
  // empty.
  if (services().share) services().share->ShowLink(cards.empty() ? std::string() : HelperClass::EncodeOwnCards(cards));
}

void OwnCardsManager::ShowStored(bool kept) {
  status_->SetActive(true);
  if (status_->label()) status_->label()->SetText(Term(kept ? "Own card saved" : "Own cards not kept"));
}

void OwnCardsManager::addowncard() {
  const std::string text = HelperClass::TidyOwnCard(input_->text());
  OwnCardStore store(*services().prefs);
  std::vector<OwnCard> cards = store.Load();
  std::string refusal;
  // A full list is reported before the text is looked at. At kOwnCardsMax - 1 cards one more still
  // fits.
  if (cards.size() >= HelperClass::kOwnCardsMax) {
    refusal = Term("Own cards full");
    HelperClass::ReplaceAllText(refusal, "%count%", std::to_string(HelperClass::kOwnCardsMax));
  } else if (auto problem = HelperClass::CheckOwnCard(text)) {
    refusal = HelperClass::DescribeOwnCardProblem(*problem, *services().localization);
  }
  if (!refusal.empty()) {
    Log("own card refused: " + refusal);
    error_->SetActive(true);
    if (error_->label()) error_->label()->SetText(refusal);
    // The refused text stays in the field, selected, so that it can be corrected.
    input_->Select();
    return;
  }
  cards.push_back({store.NextNumber(), text});
  const bool kept = store.Save(cards);
  input_->SetText("");
  // Records the emptied field in typed_, so the next Update sees no change. The saved message
  // follows after it.
  Preview();
  // Reads the store again, so the rows show what was really kept even when Save failed.
  ShowCards();
  ShowStored(kept);
  input_->Select();
}

void OwnCardsManager::deleteowncard(std::int32_t number) {
  OwnCardStore store(*services().prefs);
  std::vector<OwnCard> cards = store.Load();
  // A number no longer in the list removes nothing, so a second tap on the same row does no harm.
  std::erase_if(cards, [&](const OwnCard& c) { return c.number == number; });
  const bool kept = store.Save(cards);
  ShowCards();
  // Only a failure is announced: the success text speaks of a saved card, and the vanished row is
  // answer enough.
  if (!kept) ShowStored(false);
}

void OwnCardsManager::switchownmix() {
  OwnCardStore store(*services().prefs);
  const bool kept = store.SetMixed(!store.Mixed());
  ShowCards();
  if (!kept) ShowStored(false);
}

// ---- A shared link ----

void OwnCardsManager::ShowSharedRefusal(const std::string& why) {
  Log("shared cards refused: " + why);
  // With nothing pending and the yes button hidden, the question panel serves as a plain message
  // whose remaining button closes it.
  pending_.clear();
  RequireLabel("txtownshared").SetText(why);
  Require("btnownsharedyes").SetActive(false);
  RequireLabel("txtownsharedno").SetText(Term("Back"));
  shared_->SetActive(true);
}

void OwnCardsManager::AskShared() {
  if (!services().share) return;
  // Runs once, from Start. Each way the link can fail ends in ShowSharedRefusal with its own text;
  // without a link nothing is shown.
  const tovalo::SharedCards link = services().share->TakeShared();
  using State = tovalo::SharedCards::State;
  if (link.state == State::None) return;
  if (link.state == State::Damaged) return ShowSharedRefusal(Term("Own link damaged"));
  if (link.state == State::TooLong) return ShowSharedRefusal(Term("Own link too long"));
  const HelperClass::OwnCardsRead read = HelperClass::DecodeOwnCards(link.text);
  if (read.refused) return ShowSharedRefusal(HelperClass::DescribeOwnCardsRefusal(read, *services().localization));
  OwnCardStore store(*services().prefs);
  // Works out the new cards against the stored ones, with numbers following on from the store's
  // next. answershared appends them as they are, so they need their final numbers here.
  pending_ = HelperClass::NewOwnCards(store.Load(), read.cards, store.NextNumber());
  if (pending_.empty()) return ShowSharedRefusal(Term("Own link nothing new"));
  std::string question = Term("Own link question");
  HelperClass::ReplaceAllText(question, "%count%", std::to_string(pending_.size()));
  RequireLabel("txtownshared").SetText(question);
  for (const OwnCard& card : pending_) {
    GameObject& row = engine().Instantiate(*sharedRow_, sharedList_);
    if (row.label()) row.label()->SetText(tovalo::PlainRun(card.text));
  }
  Require("btnownsharedyes").SetActive(true);
  RequireLabel("txtownsharedno").SetText(Term("Own link no"));
  shared_->SetActive(true);
}

void OwnCardsManager::answershared(bool add) {
  shared_->SetActive(false);
  // Closing a refusal also ends here, since its pending_ is empty.
  if (!add || pending_.empty()) {
    pending_.clear();
    return;
  }
  OwnCardStore store(*services().prefs);
  // Loaded again at the time of the answer, so cards written or deleted while the question stood
  // open are respected.
  std::vector<OwnCard> cards = store.Load();
  // Taken before pending_ is cleared, because the message below still needs the number.
  const std::size_t count = pending_.size();
  cards.insert(cards.end(), pending_.begin(), pending_.end());
  pending_.clear();
  const bool kept = store.Save(cards);
  std::string text = Term("Own link added");
  HelperClass::ReplaceAllText(text, "%count%", std::to_string(count));
  if (!kept) text += " " + Term("Own cards not kept");
  // When saving failed, the text carries a second sentence and stays 6 seconds instead of 2.5.
  notice_.Show(*this, text, kept ? ScreenNotice::kSeconds : 6.0);
}
