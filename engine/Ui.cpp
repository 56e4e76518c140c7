/*
 * A Set method here stores any new state first and then calls Changed, which passes the owner and
 * the change to its engine, so a view reading the part back finds the new value. Setting an equal
 * value reports again. Input runs the other way: Click, EndEdit and Submit run a bound handler,
 * and only while the owner is active in the hierarchy.
 */
#include "Ui.h"

#include <algorithm>
#include <charconv>

#include "Engine.h"
#include "Scene.h"

namespace tovalo {

void UiPart::Changed(ViewChange change, std::string_view name, bool value) const {
  owner_->engine().NotifyView(*owner_, ViewEvent{change, name, value});
}

void Label::SetText(std::string_view text) {
  text_ = text;
  Changed(ViewChange::Text);
}

std::string PlainRun(std::string_view text) {
  std::string out = "\u2068";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // U+202A..U+202E and U+2066..U+2069 are E2 80 AA..AE and E2 81 A6..A9 in UTF-8.
    if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2) {
      const auto b1 = static_cast<unsigned char>(text[i + 1]), b2 = static_cast<unsigned char>(text[i + 2]);
      if ((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9)) {
        // Skips two bytes, and the loop's own ++i the third: a match at 4 resumes at 7.
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  out += "\u2069";
  return out;
}

void InputField::SetText(std::string_view text) {
  text_ = text;
  Changed(ViewChange::Text);
}

// Focus is held by the engine, not the field, so focused() compares owners instead of reading a
// flag.
void InputField::Select() { gameObject().engine().SetFocus(&gameObject()); }

bool InputField::focused() const { return gameObject().engine().focused() == &gameObject(); }

bool InputField::EndEdit() {
  if (!endEdit_ || !gameObject().activeInHierarchy()) return false;
  auto handler = endEdit_;
  handler();
  return true;
}

bool InputField::Submit() {
  if (!submit_ || !gameObject().activeInHierarchy()) return false;
  auto handler = submit_;
  handler();
  return true;
}

// The whole text must be a number that fits an int: "3" gives 3, while "3x", " 3", "+3" and ""
// give the fallback.
int HandlerArgs::Int(std::size_t i, int fallback) const {
  if (i >= values.size()) return fallback;
  const std::string& v = values[i];
  int out = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  return (ec == std::errc() && end == v.data() + v.size()) ? out : fallback;
}

bool HandlerArgs::Bool(std::size_t i, bool fallback) const {
  if (i >= values.size()) return fallback;
  if (values[i] == "true") return true;
  if (values[i] == "false") return false;
  return fallback;
}

void Button::SetInteractable(bool on) {
  interactable_ = on;
  Changed(ViewChange::Interactable);
}

void Button::SetPressed(bool on) {
  // Even SetPressed(false) makes this a toggle, and nothing turns it back into a plain button.
  toggle_ = true;
  pressed_ = on;
  Changed(ViewChange::Pressed);
}

bool Button::Click() {
  if (!interactable_ || !handler_ || !gameObject().activeInHierarchy()) return false;
  // The handler may change the button; keep our own copy for the call.
  auto handler = handler_;
  handler();
  return true;
}

void Image::SetColor(const Color& c) {
  color_ = c;
  Changed(ViewChange::Color);
}

void Image::SetPicture(std::string_view picture) {
  picture_ = picture;
  Changed(ViewChange::Picture);
}

bool Animator::GetBool(std::string_view name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::SetBool(std::string_view name, bool value) {
  bools_[std::string(name)] = value;
  Changed(ViewChange::AnimatorBool, name, value);
}

void Animator::SetTrigger(std::string_view name) {
  auto steps = steps_.find(name);
  if (steps == steps_.end()) {
    Changed(ViewChange::AnimatorTrigger, name, false);
    return;
  }
  const std::vector<std::string>& states = steps->second;
  auto at = std::find(states.begin(), states.end(), state_);
  // With "closed open", open wraps round to closed. A state outside the list, as Play may set,
  // also goes to the first.
  state_ = (at == states.end() || at + 1 == states.end()) ? states.front() : *(at + 1);
  Changed(ViewChange::AnimatorTrigger, name, true);
}

// Keeps a state already set, so a second trigger's list does not move the animator. SetTrigger
// takes the front of the list, so it must not be empty.
void Animator::StepOnTrigger(std::string_view trigger, std::vector<std::string> states) {
  if (state_.empty() && !states.empty()) state_ = states.front();
  steps_[std::string(trigger)] = std::move(states);
}

void Animator::Play(std::string_view state) {
  state_ = state;
  Changed(ViewChange::AnimatorState, state_);
}

void AudioSource::Play() {
  ++playCount_;
  Changed(ViewChange::Audio, clip_);
}

}  // namespace tovalo
