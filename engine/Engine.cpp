#include "Engine.h"

#include <algorithm>
#include <cmath>

namespace tovalo {

struct Engine::Binding {
  std::string component;  // empty: any
  std::string handler;
  HandlerArgs args;
  bool ok = false;
};
using Binding = Engine::Binding;

namespace {

bool IsTextTag(std::string_view tag) {
  return tag == "p" || tag == "span" || tag == "label" || tag == "h1" || tag == "h2" ||
         tag == "h3" || tag == "h4" || tag == "h5" || tag == "h6";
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
  Binding b;
  text = Trim(text);
  std::string_view head = text;
  std::size_t open = text.find('(');
  if (open != std::string_view::npos) {
    if (text.back() != ')') return b;
    head = Trim(text.substr(0, open));
    std::string_view inner = text.substr(open + 1, text.size() - open - 2);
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
  std::size_t dot = head.find('.');
  if (dot != std::string_view::npos) {
    b.component = std::string(head.substr(0, dot));
    head = head.substr(dot + 1);
  }
  b.handler = std::string(head);
  b.ok = !b.handler.empty();
  return b;
}

bool TypeNameMatches(const Component& c, std::string_view want) {
  return want.empty() || c.typeName() == want;
}

Component* FindHandlerOwner(GameObject* from, const Binding& b) {
  for (GameObject* o = from; o; o = o->parent())
    for (const auto& c : o->components())
      if (TypeNameMatches(*c, b.component) && c->HasHandler(b.handler)) return c.get();
  return nullptr;
}

Component* FindHandlerAnywhere(GameObject& o, const Binding& b) {
  for (const auto& c : o.components())
    if (TypeNameMatches(*c, b.component) && c->HasHandler(b.handler)) return c.get();
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (Component* hit = FindHandlerAnywhere(*o.child(i), b)) return hit;
  return nullptr;
}

}  // namespace

void ComponentRegistry::Add(std::string name, ComponentFactory factory) {
  factories_[std::move(name)] = std::move(factory);
}

const ComponentFactory* ComponentRegistry::Find(std::string_view name) const {
  auto it = factories_.find(name);
  return it == factories_.end() ? nullptr : &it->second;
}

Engine::Engine(const Services& services, LayoutSource& layouts, const ComponentRegistry& components)
    : services_(services), layouts_(&layouts), components_(&components) {}

Engine::~Engine() {
  // Objects go before the scheduler: their components stop their routines.
  roots_.clear();
  kept_.clear();
  standIns_.clear();
}

void Engine::LoadScreen(std::string_view name) {
  pendingScreen_ = std::string(name);
  hasPendingScreen_ = true;
}

void Engine::KeepAcrossLoads(GameObject& object) {
  if (object.parent()) return;  // only whole roots survive a load
  for (auto it = roots_.begin(); it != roots_.end(); ++it) {
    if (it->get() == &object) {
      kept_.push_back(std::move(*it));
      roots_.erase(it);
      return;
    }
  }
}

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
  if (services_.log) services_.log->Log("layout: " + message);
  layoutErrors_.push_back(std::move(message));
}

void Engine::SetOrientation(Orientation orientation) {
  orientation_ = orientation;
  if (services_.display) services_.display->SetOrientation(orientation);
}

void Engine::SetFocus(GameObject* object) {
  GameObject* old = focused_;
  focused_ = object;
  if (old) NotifyView(*old, ViewChange::Focus);
  if (object) NotifyView(*object, ViewChange::Focus);
}

std::unique_ptr<GameObject> Engine::Build(const LayoutNode& node, bool forceActive) {
  auto o = std::make_unique<GameObject>(*this, std::string(node.Get("data-name")), &node);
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
  if (node.Has("data-animator")) o->AddAnimator();
  if (tag == "audio") {
    AudioSource& a = o->AddAudio();
    a.SetClip(node.Get("src"));
    if (node.Has("data-length")) a.SetLength(std::atof(std::string(node.Get("data-length")).c_str()));
  }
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

Component* Engine::FindHandler(GameObject& object, const Binding& b) const {
  if (!b.ok) return nullptr;
  Component* owner = FindHandlerOwner(&object, b);
  for (std::size_t i = 0; !owner && i < roots_.size(); ++i) owner = FindHandlerAnywhere(*roots_[i], b);
  for (std::size_t i = 0; !owner && i < kept_.size(); ++i) owner = FindHandlerAnywhere(*kept_[i], b);
  return owner;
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
    Component* owner = FindHandler(object, b);
    if (!owner) {
      ReportLayoutError("control '" + object.name() + "' is bound to '" + std::string(object.source()->Get(attr)) +
                        "', which nothing handles");
      continue;
    }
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
  if (!object.activeSelf() || object.pendingDestroy()) return;
  for (std::size_t i = 0; i < object.components().size(); ++i) {
    Component& c = *object.components()[i];
    if (!c.awoken_) {
      c.awoken_ = true;
      c.Awake();
    }
  }
  for (std::size_t i = 0; i < object.childCount(); ++i) AwakeActive(*object.child(i));
}

void Engine::OnActivated(GameObject& object) { AwakeActive(object); }

void Engine::OnDestroying(GameObject& object) {
  if (focused_ == &object) focused_ = nullptr;
  toDestroy_.erase(std::remove(toDestroy_.begin(), toDestroy_.end(), &object), toDestroy_.end());
}

GameObject& Engine::Instantiate(const GameObject& original, GameObject* parent) {
  std::unique_ptr<GameObject> copy;
  if (original.source()) {
    copy = Build(*original.source(), true);
  } else {
    copy = std::make_unique<GameObject>(*this, original.name(), nullptr);
  }
  GameObject* raw = copy.get();
  if (parent) {
    parent->AddChild(std::move(copy));
  } else {
    roots_.push_back(std::move(copy));
  }
  BindControls(*raw);
  if (raw->activeInHierarchy()) AwakeActive(*raw);
  return *raw;
}

void Engine::Destroy(GameObject& object) {
  if (object.pendingDestroy_) return;
  object.pendingDestroy_ = true;
  toDestroy_.push_back(&object);
}

void Engine::DestroyPending() {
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
        auto doomed = std::move(*it);
        list->erase(it);
        break;
      }
    }
  }
}

void Engine::ApplyScreenLoad() {
  hasPendingScreen_ = false;
  std::string name = std::move(pendingScreen_);
  auto it = layoutCache_.find(name);
  if (it == layoutCache_.end()) {
    auto node = std::make_unique<LayoutNode>();
    std::string error;
    if (!layouts_->Load(name, *node, error)) {
      ReportLayoutError("screen '" + name + "' cannot be loaded: " + error);
      return;
    }
    it = layoutCache_.emplace(name, std::move(node)).first;
  }
  // The old screen goes first, its routines with it.
  toDestroy_.clear();
  { auto old = std::move(roots_); }
  roots_.clear();
  screenName_ = name;
  for (const LayoutNode& child : it->second->children) {
    if (IsSkippedTag(child.tag)) continue;
    roots_.push_back(Build(child, false));
  }
  for (std::size_t i = 0; i < roots_.size(); ++i) BindControls(*roots_[i]);
  for (std::size_t i = 0; i < roots_.size(); ++i) AwakeActive(*roots_[i]);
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
  for (int steps = 0; fixedAccumulator_ + 1e-9 >= fixedDeltaTime && steps < 50; ++steps) {
    fixedAccumulator_ -= fixedDeltaTime;
    scheduler_.CountFixedStep();
    scheduler_.ResumeFixedStep();
  }
  if (fixedAccumulator_ > fixedDeltaTime) fixedAccumulator_ = 0;  // a long stall is not replayed

  std::vector<Component*> active;
  for (const auto* list : {&roots_, &kept_})
    for (const auto& r : *list) CollectActive(*r, active);
  for (Component* c : active) {
    if (!c->started_ && !c->gameObject().pendingDestroy()) {
      c->started_ = true;
      c->Start();
    }
  }
  for (Component* c : active)
    if (c->started_ && !c->gameObject().pendingDestroy()) c->Update();

  scheduler_.ResumeFrame();
  scheduler_.ResumeEndOfFrame();
  DestroyPending();
}

}  // namespace tovalo
