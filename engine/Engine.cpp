#include "Engine.h"

#include <algorithm>
#include <cmath>

namespace tovalo {

struct Engine::Binding {
  std::string component;  // empty: any
  std::string handler;
  HandlerArgs args;
  // Stays false for text that cannot be read, which FindHandler turns into a message.
  bool ok = false;
};
using Binding = Engine::Binding;

namespace {

bool IsTextTag(std::string_view tag) {
  return tag == "p" || tag == "span" || tag == "label" || tag == "h1" || tag == "h2" || tag == "h3" || tag == "h4" ||
         tag == "h5" || tag == "h6";
}

bool IsSkippedTag(std::string_view tag) {
  return tag == "script" || tag == "style" || tag == "link" || tag == "meta" || tag == "title";
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// "Name", "Name(a, b)" or "Component.Name(a)".
Binding ParseBinding(std::string_view text) {
  // "Deck.Pick(1, 'a')" gives component "Deck", handler "Pick" and the arguments "1" and "a". An
  // opening bracket without a closing one at the very end leaves ok false.
  Binding b;
  text = Trim(text);
  std::string_view head = text;
  std::size_t open = text.find('(');
  if (open != std::string_view::npos) {
    if (text.back() != ')') return b;
    head = Trim(text.substr(0, open));
    std::string_view inner = text.substr(open + 1, text.size() - open - 2);
    // An empty argument between two commas is kept, so "a,,b" gives three, but a trailing comma
    // adds none.
    while (!Trim(inner).empty()) {
      std::size_t comma = inner.find(',');
      std::string_view arg = Trim(inner.substr(0, comma));
      if (arg.size() >= 2 && (arg.front() == '\'' || arg.front() == '"') && arg.back() == arg.front())
        arg = arg.substr(1, arg.size() - 2);
      b.args.values.emplace_back(arg);
      if (comma == std::string_view::npos) break;
      inner.remove_prefix(comma + 1);
    }
  }
  // The arguments are already cut off, so a dot in "Set(0.5)" is not taken for the separator.
  std::size_t dot = head.find('.');
  if (dot != std::string_view::npos) {
    b.component = std::string(head.substr(0, dot));
    head = head.substr(dot + 1);
  }
  b.handler = std::string(head);
  b.ok = !b.handler.empty();
  return b;
}

// An empty name matches any component. Build sets typeName from data-component, so this compares
// layout names and not C++ types.
bool TypeNameMatches(const Component& c, std::string_view want) { return want.empty() || c.typeName() == want; }

// Every component of the subtree offering the handler, in layout order.
void CollectHandlerOwners(GameObject& o, const Binding& b, std::vector<Component*>& out) {
  for (const auto& c : o.components())
    if (TypeNameMatches(*c, b.component) && c->HasHandler(b.handler)) out.push_back(c.get());
  for (std::size_t i = 0; i < o.childCount(); ++i) CollectHandlerOwners(*o.child(i), b, out);
}

std::string Offered(const std::vector<Component*>& owners) {
  std::string out;
  for (const Component* c : owners) {
    if (!out.empty()) out += ", ";
    out +=
        (c->typeName().empty() ? std::string("a component") : c->typeName()) + " on '" + c->gameObject().name() + "'";
  }
  return out;
}

// Only lists the subtree, parents before children; OnBuilt sets the flags.
void MarkBuiltTree(GameObject& o, std::vector<GameObject*>& order) {
  order.push_back(&o);
  for (std::size_t i = 0; i < o.childCount(); ++i) MarkBuiltTree(*o.child(i), order);
}

}  // namespace

// Adding a name again replaces its factory.
void ComponentRegistry::Add(std::string name, ComponentFactory factory) {
  factories_[std::move(name)] = std::move(factory);
}

const ComponentFactory* ComponentRegistry::Find(std::string_view name) const {
  auto it = factories_.find(name);
  return it == factories_.end() ? nullptr : &it->second;
}

// The services are copied, but the layout source and the registry are held by address and must
// outlive the engine.
Engine::Engine(const Services& services, LayoutSource& layouts, const ComponentRegistry& components)
    : services_(services), layouts_(&layouts), components_(&components) {}

Engine::~Engine() {
  // Objects go before the scheduler: their components stop their routines.
  view_ = nullptr;
  roots_.clear();
  kept_.clear();
  standIns_.clear();
}

// A second call before the next frame replaces the first, so only the last screen named gets
// loaded.
void Engine::LoadScreen(std::string_view name) {
  pendingScreen_ = std::string(name);
  hasPendingScreen_ = true;
}

void Engine::KeepAcrossLoads(GameObject& object) {
  if (object.parent()) return;  // only whole roots survive a load
  for (auto it = roots_.begin(); it != roots_.end(); ++it) {
    if (it->get() == &object) {
      // Only the owning pointer moves; the object keeps its address, so pointers to it and its
      // bindings remain valid.
      kept_.push_back(std::move(*it));
      roots_.erase(it);
      return;
    }
  }
}

// An object on the screen hides a kept one of the same name. A root waiting for destruction is
// passed over with its whole subtree.
GameObject* Engine::Find(std::string_view name) const {
  for (const auto* list : {&roots_, &kept_}) {
    for (const auto& r : *list) {
      if (r->pendingDestroy()) continue;
      if (r->name() == name) return r.get();
      if (GameObject* hit = r->FindDescendant(name)) return hit;
    }
  }
  return nullptr;
}

GameObject& Engine::StandIn(std::string_view name) {
  auto o = std::make_unique<GameObject>(*this, std::string(name), nullptr);
  o->AddLabel();
  o->AddInput();
  o->AddButton();
  o->AddImage();
  o->AddAnimator();
  o->AddAudio();
  standIns_.push_back(std::move(o));
  return *standIns_.back();
}

void Engine::ReportLayoutError(std::string message) {
  // The log line is put together first, because the message is moved away just after.
  if (services_.log) services_.log->Log("layout: " + message);
  layoutErrors_.push_back(std::move(message));
}

void Engine::SetOrientation(Orientation orientation) {
  orientation_ = orientation;
  if (services_.display) services_.display->SetOrientation(orientation);
}

void Engine::SetFocus(GameObject* object) {
  GameObject* old = focused_;
  // focused_ changes before the view is told, so a view that asks during either event gets the new
  // object. The old object's loss is reported before the new one's gain.
  focused_ = object;
  if (old) NotifyView(*old, ViewEvent{ViewChange::Focus, {}, false});
  if (object) NotifyView(*object, ViewEvent{ViewChange::Focus, {}, true});
}

// forceActive applies to the top object alone, as the children are built with false. Instantiate
// uses it to show a copy of a hidden template.
std::unique_ptr<GameObject> Engine::Build(const LayoutNode& node, bool forceActive) {
  auto o = std::make_unique<GameObject>(*this, std::string(node.Get("data-name")), &node);
  // The object's source leads Instantiate back to this node, so the node must outlive the object;
  // layoutCache_ never drops one.
  o->active_ = forceActive || !(node.Has("hidden") || node.Has("data-template"));
  const std::string& tag = node.tag;
  if (IsTextTag(tag) || node.Has("data-label") || node.Has("data-term")) o->AddLabel().SetText(Caption(node));
  if (tag == "input" || tag == "textarea") o->AddInput().SetText(node.Get("value"));
  if (tag == "button" || node.Has("data-click")) o->AddButton().SetInteractable(!node.Has("disabled"));
  if (tag == "img" || node.Has("data-image")) {
    Image& img = o->AddImage();
    img.SetPicture(node.Get("src"));
    if (node.Has("data-color")) {
      if (auto c = ParseHexColor(node.Get("data-color")))
        img.SetColor(*c);
      else
        ReportLayoutError("object '" + o->name() + "': bad data-color");
    }
  }
  if (node.Has("data-animator")) {
    Animator& animator = o->AddAnimator();
    // "trigger: first second ...": the states the trigger steps through.
    std::string_view steps = Trim(node.Get("data-animator"));
    // An empty data-animator is allowed and gives an animator without steps.
    if (!steps.empty()) {
      const std::size_t colon = steps.find(':');
      std::vector<std::string> states;
      std::string_view rest = colon == std::string_view::npos ? std::string_view() : steps.substr(colon + 1);
      while (!Trim(rest).empty()) {
        rest = Trim(rest);
        const std::size_t space = rest.find(' ');
        states.emplace_back(rest.substr(0, space));
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space);
      }
      const std::string_view trigger = colon == std::string_view::npos ? steps : Trim(steps.substr(0, colon));
      // "flip: front back" gives the trigger "flip" and two states. Text without a colon yields no
      // states and is reported, as is a single state.
      if (trigger.empty() || states.size() < 2)
        ReportLayoutError("object '" + o->name() + "': data-animator \"" + std::string(steps) +
                          "\" is not \"trigger: state state ...\"");
      else
        animator.StepOnTrigger(trigger, std::move(states));
    }
  }
  if (tag == "audio") {
    AudioSource& a = o->AddAudio();
    a.SetClip(node.Get("src"));
    if (node.Has("data-length")) a.SetLength(std::atof(std::string(node.Get("data-length")).c_str()));
  }
  // Component names are separated by spaces, and their order is the order of Awake on the object.
  // A factory runs before typeName_ is set, before the children exist and before the object has a
  // parent, so work that needs any of these belongs in Awake. An unknown name is reported and the
  // others are still added.
  std::string_view types = node.Get("data-component");
  while (!Trim(types).empty()) {
    types = Trim(types);
    std::size_t space = types.find(' ');
    std::string_view type = types.substr(0, space);
    if (const ComponentFactory* f = components_->Find(type))
      o->AddComponent((*f)(*o)).typeName_ = std::string(type);
    else
      ReportLayoutError("unknown component '" + std::string(type) + "'");
    if (space == std::string_view::npos) break;
    types.remove_prefix(space);
  }
  for (const LayoutNode& child : node.children) {
    if (IsSkippedTag(child.tag)) continue;
    o->AddChild(Build(child, false));
  }
  return o;
}

Component* Engine::FindHandler(GameObject& object, const Binding& b, std::string& why) const {
  if (!b.ok) {
    why = "a binding that cannot be read";
    return nullptr;
  }
  // The nearest object up the tree that offers the handler owns it; past the
  // ancestors, the control's own screen (or the kept objects it belongs to).
  std::vector<Component*> owners;
  // The test for owners is made once per object: a nearer object hides a farther one, while two
  // matches on the same object are both gathered and reported as ambiguous.
  for (GameObject* o = &object; o && owners.empty(); o = o->parent())
    for (const auto& c : o->components())
      if (TypeNameMatches(*c, b.component) && c->HasHandler(b.handler)) owners.push_back(c.get());
  if (owners.empty()) {
    const GameObject* top = &object;
    while (top->parent()) top = top->parent();
    const bool kept = std::any_of(kept_.begin(), kept_.end(), [&](const auto& r) { return r.get() == top; });
    for (const auto& r : kept ? kept_ : roots_) CollectHandlerOwners(*r, b, owners);
  }
  if (owners.empty()) {
    why = "which nothing handles";
    return nullptr;
  }
  if (owners.size() > 1) {
    why = "which two components offer: " + Offered(owners);
    return nullptr;
  }
  return owners.front();
}

void Engine::OnBuilt(GameObject& root) {
  std::vector<GameObject*> tree;
  MarkBuiltTree(root, tree);
  // The whole subtree is flagged before the view hears of it, so a change made during OnCreated is
  // reported too.
  for (GameObject* o : tree) o->built_ = true;
  if (view_) view_->OnCreated(root);
}

std::string Engine::Caption(const LayoutNode& node) {
  // A caption names its term; the layout's own text stands in where the
  // current language lacks it.
  std::string_view term = node.Get("data-term");
  if (!term.empty() && services_.localization && services_.localization->HasTerm(term))
    return services_.localization->Term(term);
  return std::string(Trim(node.text));
}

void Engine::BindControls(GameObject& object) {
  // data-click binds a button's tap, data-change the end of an input's edit,
  // data-submit Enter in an input.
  for (const char* attr : {"data-click", "data-change", "data-submit"}) {
    const bool isClick = std::string_view(attr) == "data-click";
    if (!object.source() || !object.source()->Has(attr)) continue;
    if (isClick ? !object.button() : !object.input()) {
      ReportLayoutError("object '" + object.name() + "' has " + attr + " but is no " + (isClick ? "button" : "input"));
      continue;
    }
    Binding b = ParseBinding(object.source()->Get(attr));
    std::string why;
    Component* owner = FindHandler(object, b, why);
    if (!owner) {
      ReportLayoutError("control '" + object.name() + "' is bound to '" + std::string(object.source()->Get(attr)) +
                        "', " + why);
      continue;
    }
    // The handler name and arguments are copied, but the owner is a bare pointer, so it must live
    // as long as the control can fire.
    auto call = [owner, handler = b.handler, args = b.args] { owner->Invoke(handler, args); };
    if (isClick)
      object.button()->Bind(std::move(call));
    else if (std::string_view(attr) == "data-change")
      object.input()->BindEndEdit(std::move(call));
    else
      object.input()->BindSubmit(std::move(call));
  }
  for (std::size_t i = 0; i < object.childCount(); ++i) BindControls(*object.child(i));
}

void Engine::AwakeActive(GameObject& object) {
  // A hidden object stops the walk for its whole subtree; OnActivated catches up when it is shown.
  if (!object.activeSelf() || object.pendingDestroy()) return;
  // Indexes are used, with the size read anew each time, because an Awake may add components or
  // children and that would break an iterator.
  for (std::size_t i = 0; i < object.components().size(); ++i) {
    Component& c = *object.components()[i];
    if (!c.awoken_) {
      // Set before the call, so that an Awake that leads back here, say by showing an object, does
      // not run twice.
      c.awoken_ = true;
      c.Awake();
    }
  }
  for (std::size_t i = 0; i < object.childCount(); ++i) AwakeActive(*object.child(i));
}

void Engine::OnActivated(GameObject& object) { AwakeActive(object); }

void Engine::OnDestroying(GameObject& object) {
  if (view_ && object.built()) view_->OnDestroyed(object);
  if (focused_ == &object) focused_ = nullptr;
  // With a parent and its child both queued, deleting the parent takes the child along;
  // DestroyPending would then follow a dead pointer if the child were still listed.
  toDestroy_.erase(std::remove(toDestroy_.begin(), toDestroy_.end(), &object), toDestroy_.end());
}

// The copy is built from the layout, so changes made to the original at run time are not carried
// over. An original without a source gives a bare object with only the name.
GameObject& Engine::Instantiate(const GameObject& original, GameObject* parent) {
  std::unique_ptr<GameObject> copy;
  if (original.source()) {
    copy = Build(*original.source(), true);
  } else {
    copy = std::make_unique<GameObject>(*this, original.name(), nullptr);
  }
  GameObject* raw = copy.get();
  if (parent) {
    parent->AddChild(std::move(copy));  // a built parent makes the copy built
  } else {
    roots_.push_back(std::move(copy));
    OnBuilt(*raw);
  }
  // Binding waits until the copy is in the tree, because FindHandler climbs through its parents.
  BindControls(*raw);
  if (raw->activeInHierarchy()) AwakeActive(*raw);
  return *raw;
}

void Engine::Destroy(GameObject& object) {
  // A repeated call changes nothing. The object stays valid until DestroyPending, which is why
  // loops test pendingDestroy.
  if (object.pendingDestroy_) return;
  object.pendingDestroy_ = true;
  toDestroy_.push_back(&object);
}

void Engine::DestroyPending() {
  // The list is read afresh on each turn, since deleting an object can remove entries or queue
  // more. Each entry is taken off before its object is deleted.
  while (!toDestroy_.empty()) {
    GameObject* o = toDestroy_.back();
    toDestroy_.pop_back();
    if (GameObject* p = o->parent()) {
      p->DetachChild(*o);  // the returned owner deletes it here
      continue;
    }
    for (auto* list : {&roots_, &kept_}) {
      auto it = std::find_if(list->begin(), list->end(), [&](const auto& r) { return r.get() == o; });
      if (it != list->end()) {
        // The object leaves the list before it dies at the end of this block, so code run by its
        // destruction never meets a half-removed entry.
        auto doomed = std::move(*it);
        list->erase(it);
        break;
      }
    }
  }
}

void Engine::ApplyScreenLoad() {
  // Cleared first, so that a LoadScreen called from an Awake below is kept for the next frame.
  hasPendingScreen_ = false;
  std::string name = std::move(pendingScreen_);
  auto it = layoutCache_.find(name);
  if (it == layoutCache_.end()) {
    auto node = std::make_unique<LayoutNode>();
    std::string error;
    if (!layouts_->Load(name, *node, error)) {
      // On failure the current screen stays as it is and nothing is cached, so a later request
      // tries the load again.
      ReportLayoutError("screen '" + name + "' cannot be loaded: " + error);
      return;
    }
    it = layoutCache_.emplace(name, std::move(node)).first;
  }
  // The old screen goes first, its routines with it.
  toDestroy_.clear();
  { auto old = std::move(roots_); }
  // Drops any roots created while the old trees were being destroyed.
  roots_.clear();
  screenName_ = name;
  if (view_) view_->OnScreenSwap(screenName_);
  const LayoutNode& body = *it->second;
  for (const LayoutNode& child : body.children) {
    if (IsSkippedTag(child.tag)) continue;
    roots_.push_back(Build(child, false));
  }
  // Binding starts only once every root exists, since a control may use a handler on another root.
  for (std::size_t i = 0; i < roots_.size(); ++i) BindControls(*roots_[i]);
  // Announced after binding and before Awake: the view gets complete trees, and changes made by
  // Awake reach it as events.
  for (std::size_t i = 0; i < roots_.size(); ++i) OnBuilt(*roots_[i]);
  // Whether the screen is kept awake is the layout's too (the cards are read at arm's length).
  if (services_.display) services_.display->KeepAwake(body.Has("data-keep-awake"));
  // The layout says how the screen is held; its components may change it later.
  std::string_view orientation = body.Get("data-orientation");
  // Without the attribute the orientation of the previous screen stays.
  if (orientation == "portrait")
    SetOrientation(Orientation::Portrait);
  else if (orientation == "landscape-left")
    SetOrientation(Orientation::LandscapeLeft);
  else if (!orientation.empty())
    ReportLayoutError("screen '" + name + "': unknown data-orientation '" + std::string(orientation) + "'");
  // A root may keep itself across loads in its Awake, which moves it out of
  // roots_: walk the screen's roots as they were built.
  std::vector<GameObject*> built;
  for (const auto& r : roots_) built.push_back(r.get());
  for (GameObject* r : built) AwakeActive(*r);
}

void Engine::CollectActive(GameObject& object, std::vector<Component*>& out) const {
  if (!object.activeSelf() || object.pendingDestroy()) return;
  for (const auto& c : object.components())
    if (c->awoken_) out.push_back(c.get());
  for (std::size_t i = 0; i < object.childCount(); ++i) CollectActive(*object.child(i), out);
}

void Engine::Frame(double deltaSeconds) {
  if (hasPendingScreen_) ApplyScreenLoad();
  scheduler_.SetFrame(scheduler_.frame() + 1);
  scheduler_.SetTime(scheduler_.time() + deltaSeconds);

  fixedAccumulator_ += deltaSeconds;
  // With frames of 0.016 the first runs no step and the second runs one, leaving 0.012. The small
  // tolerance stops rounding from delaying a step that is due. At the default step, a stall of 2
  // seconds runs 50 steps and the remaining second is dropped.
  for (int steps = 0; fixedAccumulator_ + 1e-9 >= fixedDeltaTime && steps < 50; ++steps) {
    fixedAccumulator_ -= fixedDeltaTime;
    scheduler_.CountFixedStep();
    scheduler_.ResumeFixedStep();
  }
  if (fixedAccumulator_ > fixedDeltaTime) fixedAccumulator_ = 0;  // a long stall is not replayed

  // A snapshot, so objects created by Start or Update wait for the next frame. Its pointers hold
  // because destruction comes at the end of the frame.
  std::vector<Component*> active;
  for (const auto* list : {&roots_, &kept_})
    for (const auto& r : *list) CollectActive(*r, active);
  for (Component* c : active) {
    // Every Start in the snapshot runs before the first Update. pendingDestroy is tested again
    // because an earlier component may have destroyed this one's object in the same pass.
    if (!c->started_ && !c->gameObject().pendingDestroy()) {
      c->started_ = true;
      c->Start();
    }
  }
  for (Component* c : active)
    if (c->started_ && !c->gameObject().pendingDestroy()) c->Update();

  // Routines see the results of this frame's updates, and destruction comes last, so objects
  // destroyed during the frame still exist while routines run.
  scheduler_.ResumeFrame();
  scheduler_.ResumeEndOfFrame();
  DestroyPending();
}

}  // namespace tovalo
