#include "ScreenNotice.h"

void ScreenNotice::Show(tovalo::Component& owner, const std::string& text) {
  if (!box_ || !box_->label()) return;
  box_->label()->SetText(text);
  box_->SetActive(true);
  owner.StartCoroutine(HideLater(++shown_));
}

void ScreenNotice::ShowTerm(tovalo::Component& owner, const std::string& term) {
  Show(owner, owner.services().localization->Term(term));
}

tovalo::Routine ScreenNotice::HideLater(std::uint64_t shown) {
  co_await tovalo::WaitForSeconds(kSeconds);
  // A later message keeps the box for its own time.
  if (shown == shown_ && box_) box_->SetActive(false);
}
