/*
 * Fills the recap panel from the stored tally and turns the drawn card into a PNG that can be
 * shared. Opening the recap and starting a new night both call Fill and then MakePicture, which
 * works across several frames. The counter fills_ ties the two together: each Fill raises it, and
 * a picture counts only while pictureOf_ equals it, so an image of older contents is not shared.
 */
#include "NightRecap.h"

#include "game/core/FinalString.h"
#include "game/util/PngEncoder.h"

using tovalo::HandlerArgs;

namespace {
// A browser draws the recap asynchronously; a few seconds of frames at most.
constexpr int kMaxCaptureFrames = 600;

void SetLabel(tovalo::GameObject* o, const std::string& text) {
  if (o && o->label()) o->label()->SetText(text);
}
}  // namespace

NightRecap::NightRecap(tovalo::GameObject& owner) : Component(owner) {
  Handler("openrecap", [this](const HandlerArgs&) { openrecap(); });
  Handler("closerecap", [this](const HandlerArgs&) { closerecap(); });
  Handler("sharerecap", [this](const HandlerArgs&) { sharerecap(); });
  Handler("newnight", [this](const HandlerArgs&) { newnight(); });
}

void NightRecap::Awake() {
  panel_ = &Require("objrecap");
  card_ = &Require("objrecapcard");
  rows_ = &Require("objrecaprows");
  rowTemplate_ = &Require("rowrecap");
  share_ = &RequireButton("btnrecapshare");
  notice_.Attach(engine().Find("objrecapnotice"));
}

std::string NightRecap::TimeText(const tovalo::Localization& terms, std::int64_t seconds) {
  // Whole minutes, rounded down. 3900 s is 65 minutes, so the hours text gets %h% = 1 and %m% =
  // 05; 725 s is 12 minutes, and the minutes text gets a plain 12.
  const std::int64_t minutes = seconds / 60;
  std::string text = terms.Term(minutes >= 60 ? "Recap hours" : "Recap minutes");
  std::string m = std::to_string(minutes % 60);
  if (minutes >= 60 && m.size() < 2) m = "0" + m;
  HelperClass::ReplaceAllText(text, "%h%", std::to_string(minutes / 60));
  HelperClass::ReplaceAllText(text, "%m%", minutes >= 60 ? m : std::to_string(minutes));
  return text;
}

void NightRecap::Fill(const NightTally& tally) {
  // Makes a picture taken or begun before this point out of date.
  ++fills_;
  const tovalo::Localization& terms = *services().localization;
  std::string cards = terms.Term("Recap cards");
  HelperClass::ReplaceAllText(cards, "%cards%", std::to_string(tally.cards));
  SetLabel(engine().Find("txtrecapcards"), cards);
  std::string time = terms.Term("Recap time");
  HelperClass::ReplaceAllText(time, "%time%", TimeText(terms, tally.playedSeconds));
  SetLabel(engine().Find("txtrecaptime"), time);

  // Destroyed rows stay in the list until the end of the frame, so a second Fill in the same frame
  // meets them again and skips them. The new rows are added after this loop and are not touched by
  // it.
  for (std::size_t i = 0; i < rows_->childCount(); ++i)
    if (!rows_->child(i)->pendingDestroy()) engine().Destroy(*rows_->child(i));
  for (const NightTally::Player& p : tally.players) {
    tovalo::GameObject& row = engine().Instantiate(*rowTemplate_, rows_);
    // A name is free text, so it goes in as a plain run and is not read as markup.
    SetLabel(row.FindDescendant("txtrecapname"), tovalo::PlainRun(p.name));
    SetLabel(row.FindDescendant("txtrecapsips"), std::to_string(p.sips));
    SetLabel(row.FindDescendant("txtrecapsoft"), std::to_string(p.soft));
  }
  const NightTally::Liked* liked = tally.MostLiked();
  SetLabel(engine().Find("txtrecapliked"), liked ? liked->text : terms.Term("Recap liked none"));
}

void NightRecap::openrecap() {
  Fill(NightTally::Load(*services().prefs));
  panel_->SetActive(true);
  engine().SetFocus(&share_->gameObject());
  StartCoroutine(MakePicture());
}

void NightRecap::closerecap() {
  panel_->SetActive(false);
  if (tovalo::GameObject* open = engine().Find("btnrecap")) engine().SetFocus(open);
}

tovalo::Routine NightRecap::MakePicture() {
  // Remembers which contents this run is for; fills_ may move on during the waits below.
  const std::uint64_t fill = fills_;
  png_.clear();
  // The recap is drawn first (the rows of an earlier fill gone), then read.
  co_await tovalo::WaitForNextFrame();
  co_await tovalo::WaitForEndOfFrame();
  std::shared_ptr<tovalo::PendingCapture> capture = services().capture->BeginCaptureObjectRGB24(card_->id());
  // The image may take several frames. After 600 unsuccessful polls the coroutine gives up and
  // png_ stays empty, so sharing keeps answering with the wait notice.
  for (int frames = 0; !capture->Poll(); ++frames) {
    if (frames >= kMaxCaptureFrames) {
      Log("recap picture not made: the screen gave no image in time");
      co_return;
    }
    co_await tovalo::WaitForNextFrame();
  }
  if (fill != fills_) co_return;  // the recap changed meanwhile: its own picture is on the way
  png_ = PngEncoder::Encode(capture->image);
  pictureOf_ = fill;
  if (png_.empty())
    Log("recap picture not made: the screen gave an image of " + std::to_string(capture->image.width) + "x" +
        std::to_string(capture->image.height));
}

void NightRecap::sharerecap() {
  // Both tests count: png_ is empty while a picture is being made or after it failed, and the
  // numbers differ when the recap was filled again since.
  if (png_.empty() || pictureOf_ != fills_) {
    notice_.ShowTerm(*this, "Recap picture wait");
    return;
  }
  tovalo::FileSystem& files = *services().files;
  if (files.ShareFile(kPictureName, png_, services().localization->Term("Recap title")))
    Log("recap shared: " + std::string(kPictureName));
  else
    Log("recap not shared: " + files.lastError());
}

void NightRecap::newnight() {
  NightTally::Clear(*services().prefs);
  Log("a new night starts");
  // An empty tally redraws the panel at once, and the picture started below shows the cleared
  // recap.
  Fill(NightTally{});
  notice_.ShowTerm(*this, "New night notice");
  StartCoroutine(MakePicture());
}
