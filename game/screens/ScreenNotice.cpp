/*
 * Shows a message in the attached box and hides it after its time, with a running number so that
 * only the latest message's wait may hide the box.
 */
#include "ScreenNotice.h"

void ScreenNotice::Show(tovalo::Component& owner, const std::string& text, double seconds) {
  if (!box_ || !box_->label()) return;
  box_->label()->SetText(text);
  box_->SetActive(true);
  // With messages at 0 s and 1 s, the first wait ends at 2.5 s, finds shown_ at 2 instead of 1 and
  // does nothing; the second hides the box at 3.5 s.
  owner.StartCoroutine(HideLater(++shown_, seconds));
}

void ScreenNotice::ShowTerm(tovalo::Component& owner, const std::string& term) {
  Show(owner, owner.services().localization->Term(term));
}

tovalo::Routine ScreenNotice::HideLater(std::uint64_t shown, double seconds) {
  co_await tovalo::WaitForSeconds(seconds);
  // A later message keeps the box for its own time.
  if (shown == shown_ && box_) box_->SetActive(false);
}

bool ScreenNotice::TeamNamesGiven(tovalo::Component& owner, tovalo::InputField& team1, tovalo::InputField& team2) {
  for (tovalo::InputField* field : {&team1, &team2}) {
    if (!field->text().empty()) continue;
    field->Select();
    ShowTerm(owner, "Team names notice");
    return false;
  }
  return true;
}
