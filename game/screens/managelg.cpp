#include "managelg.h"

#include <algorithm>
#include <vector>

using tovalo::GameObject;
using tovalo::HandlerArgs;

namespace {

void CollectPictures(const GameObject& o, std::vector<std::string>& out) {
  if (o.image() && !o.image()->picture().empty()) out.push_back(o.image()->picture());
  for (std::size_t i = 0; i < o.childCount(); ++i) CollectPictures(*o.child(i), out);
}

}  // namespace

managelg::managelg(GameObject& owner) : Component(owner) {
  Handler("click", [this](const HandlerArgs&) { click(); });
  Handler("clicklg", [this](const HandlerArgs& a) { clicklg(a.Text(0)); });
}

std::string managelg::FlagPicture(std::string_view flagname) { return "assets/flag/" + std::string(flagname) + ".svg"; }

void managelg::Awake() {
  objflags = &Require("objflags");
  if (!gameObject().image())
    engine().ReportLayoutError("managelg on '" + gameObject().name() + "', which has no image");
}

void managelg::OfferKnownLanguages() {
  // Only the languages the localization has set up are offered; each flag of
  // the list names its language in data-language. A localization that does not
  // list its languages leaves the whole list on offer.
  const std::vector<std::string> known = services().localization->Languages();
  offered_ = known.size();
  for (std::size_t i = 0; !known.empty() && i < objflags->childCount(); ++i) {
    GameObject& flag = *objflags->child(i);
    std::string_view language = flag.Attr("data-language");
    if (language.empty()) continue;
    flag.SetActive(std::find(known.begin(), known.end(), language) != known.end());
  }
}

void managelg::Start() {
  OfferKnownLanguages();

  const std::string picture = FlagPicture(services().localization->Term("flagname"));
  // A flag name without a picture leaves the button without one.
  if (tovalo::Image* image = gameObject().image()) image->SetPicture(HasPicture(picture) ? picture : std::string());
}

bool managelg::HasPicture(const std::string& picture) const {
  std::vector<std::string> pictures;
  CollectPictures(*objflags, pictures);
  return std::find(pictures.begin(), pictures.end(), picture) != pictures.end();
}

void managelg::Update() {
  if (objflags->activeSelf() && services().localization->Languages().size() != offered_) OfferKnownLanguages();
}

void managelg::click() {
  // A platform may set up languages after the screen started (the browser
  // fetches them once the game runs): the list offers what is known now.
  if (!objflags->activeSelf()) OfferKnownLanguages();
  objflags->SetActive(!objflags->activeSelf());
}

void managelg::clicklg(const std::string& val) {
  if (!services().localization->SetCurrentLanguage(val)) Log("language not set up: " + val);
  engine().LoadScreen("Player");
}
