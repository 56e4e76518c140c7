// The user-interface handles a screen object may carry. They hold the state the
// game sets; a platform view (the browser's DOM) mirrors it through ViewSink.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Color.h"

namespace tovalo {

class GameObject;

enum class ViewChange {
  Active,
  Text,
  Interactable,
  Focus,
  Color,
  Picture,
  AnimatorBool,     // name: the parameter, value: its new value
  AnimatorTrigger,  // name: the trigger
  AnimatorState,    // name: the state played
  Audio,            // name: the clip played
  Children,         // children added, removed or reordered
  Pressed,          // a toggle button's state
};

// What changed. name is only valid during the call.
struct ViewEvent {
  ViewChange change;
  std::string_view name;
  bool value = false;
};

// Told of every visible change of a built object, of built objects coming and
// going, and of screen swaps; the native tests need none. An object under
// construction reports nothing: its view hears of it once, complete, through
// OnCreated.
class ViewSink {
 public:
  virtual ~ViewSink() = default;
  // The screen's objects are gone and the named screen's are about to be built.
  virtual void OnScreenSwap(std::string_view screen) { (void)screen; }
  // A whole subtree is built (a screen's root or a copy of a template); root's
  // descendants are created with it and get no call of their own.
  virtual void OnCreated(GameObject& root) { (void)root; }
  // Called for every built object as it is destroyed, children first.
  virtual void OnDestroyed(GameObject& object) { (void)object; }
  virtual void OnViewChange(GameObject& object, const ViewEvent& event) = 0;
};

class UiPart {
 public:
  explicit UiPart(GameObject& owner) : owner_(&owner) {}
  GameObject& gameObject() const { return *owner_; }

 protected:
  void Changed(ViewChange change, std::string_view name = {}, bool value = false) const;

 private:
  GameObject* owner_;
};

// Text with the rich-text subset <color=#RRGGBB>, </color>, <b>, </b>. A run
// from U+2068 (first strong isolate) to the next U+2069 (pop directional
// isolate) is plain text set apart: its tags show as written and its writing
// direction cannot turn the text around it. PlainRun makes such a run.
class Label : public UiPart {
 public:
  using UiPart::UiPart;
  const std::string& text() const { return text_; }
  void SetText(std::string_view text);

 private:
  std::string text_;
};

// text as a plain, isolated run for a label (a player's name in a card), with
// the bidirectional embeddings, overrides and isolates it holds taken out: one
// could end the run early or carry on past it.
std::string PlainRun(std::string_view text);

class InputField : public UiPart {
 public:
  using UiPart::UiPart;
  const std::string& text() const { return text_; }
  void SetText(std::string_view text);
  void Select();  // gives the input focus
  bool focused() const;
  // The end of an edit (the field was changed and left, or Enter): runs the
  // handler the layout bound with data-change. Returns whether it ran.
  bool EndEdit();
  void BindEndEdit(std::function<void()> handler) { endEdit_ = std::move(handler); }
  bool bound() const { return static_cast<bool>(endEdit_); }
  // Enter in the field: runs the handler bound with data-submit, if any.
  bool Submit();
  void BindSubmit(std::function<void()> handler) { submit_ = std::move(handler); }

 private:
  std::string text_;
  std::function<void()> endEdit_;
  std::function<void()> submit_;
};

// Arguments of a handler bound in a layout, as written there:
// data-click="StartGameWhilePlaying(3)" gives one argument "3".
struct HandlerArgs {
  std::vector<std::string> values;
  int Int(std::size_t i, int fallback = 0) const;
  bool Bool(std::size_t i, bool fallback = false) const;
  std::string Text(std::size_t i) const { return i < values.size() ? values[i] : std::string(); }
};

class Button : public UiPart {
 public:
  using UiPart::UiPart;
  bool interactable() const { return interactable_; }
  void SetInteractable(bool on);
  // A tap: runs the bound handler when the button is interactable and shown.
  // Returns whether the handler ran.
  bool Click();
  void Bind(std::function<void()> handler) { handler_ = std::move(handler); }
  bool bound() const { return static_cast<bool>(handler_); }
  // A toggle: on or off, told to the view (aria-pressed on the page). A button
  // never set stays a plain button.
  bool toggle() const { return toggle_; }
  bool pressed() const { return pressed_; }
  void SetPressed(bool on);

 private:
  bool interactable_ = true;
  bool toggle_ = false;
  bool pressed_ = false;
  std::function<void()> handler_;
};

class Image : public UiPart {
 public:
  using UiPart::UiPart;
  const Color& color() const { return color_; }
  void SetColor(const Color& c);
  const std::string& picture() const { return picture_; }
  void SetPicture(std::string_view picture);

 private:
  Color color_;
  std::string picture_;
};

// Boolean parameters, triggers and states played by name. What was played is
// told to the view (ViewChange::Animator*); only the current values are kept.
// A layout may give a trigger states to step through (data-animator="switch:
// closed open"): the animator starts in the first, and each firing of the
// trigger moves it to the next, the last back to the first. The state is the
// animator's, so the view shows it and nothing else has to count the firings.
class Animator : public UiPart {
 public:
  using UiPart::UiPart;
  bool GetBool(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  // Tells the view of the trigger; its event's value says whether it moved the state.
  void SetTrigger(std::string_view name);
  void Play(std::string_view state);
  const std::string& state() const { return state_; }
  const std::map<std::string, bool, std::less<>>& bools() const { return bools_; }
  // The states the trigger steps through (two or more); the first becomes the
  // state when there is none yet.
  void StepOnTrigger(std::string_view trigger, std::vector<std::string> states);

 private:
  std::map<std::string, bool, std::less<>> bools_;
  std::map<std::string, std::vector<std::string>, std::less<>> steps_;
  std::string state_;
};

class AudioSource : public UiPart {
 public:
  using UiPart::UiPart;
  const std::string& clip() const { return clip_; }
  void SetClip(std::string_view clip) { clip_ = clip; }
  double length() const { return length_; }  // seconds, from the layout
  void SetLength(double seconds) { length_ = seconds; }
  void Play();
  int playCount() const { return playCount_; }

 private:
  std::string clip_;
  double length_ = 0;
  int playCount_ = 0;
};

}  // namespace tovalo
