#include "Scene.h"

#include <cassert>

#include "Engine.h"

namespace tovalo {

GameObject::GameObject(Engine& engine, std::string name, const LayoutNode* source)
    : engine_(&engine), id_(engine.NextObjectId()), name_(std::move(name)), source_(source) {}

GameObject::~GameObject() {
  // Components first: their routines may still name children.
  components_.clear();
  // Cleared here rather than by the member destructors, so the engine hears of the descendants
  // before this object, whose label and other parts still exist during OnDestroying.
  children_.clear();
  engine_->OnDestroying(*this);
}

std::string_view GameObject::Attr(std::string_view key) const {
  // The view points into the layout tree, so that tree must outlive its use.
  return source_ ? source_->Get(key) : std::string_view();
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  engine_->NotifyView(*this, ViewEvent{ViewChange::Active, {}, active});
  // Under an inactive ancestor only the view hears of the change: the object's own flag is set,
  // but it does not yet count as activated.
  if (active && activeInHierarchy()) engine_->OnActivated(*this);
}

GameObject* GameObject::child(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

int GameObject::siblingIndex() const {
  if (!parent_) return 0;
  for (std::size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i].get() == this) return static_cast<int>(i);
  return 0;
}

GameObject* GameObject::FindChild(std::string_view name) const {
  for (const auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

// A whole subtree is searched before the next sibling: with children A and X, where A also holds
// an X, the one inside A is returned.
GameObject* GameObject::FindDescendant(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (GameObject* hit = c->FindDescendant(name)) return hit;
  }
  return nullptr;
}

GameObject& GameObject::AddChild(std::unique_ptr<GameObject> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  // Refers to the object itself, not to its slot in the vector, so it stays valid if the vector
  // grows during the calls below.
  GameObject& added = *children_.back();
  engine_->NotifyView(*this, ViewEvent{ViewChange::Children, {}, false});
  // A complete subtree joining a built object is built from now on.
  if (built_ && !added.built_) engine_->OnBuilt(added);
  return added;
}

std::unique_ptr<GameObject> GameObject::DetachChild(GameObject& child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() == &child) {
      // Ownership passes to the caller, and dropping the result destroys the object. The erase
      // ends the use of the iterator, hence the return inside the loop.
      auto out = std::move(*it);
      children_.erase(it);
      out->parent_ = nullptr;
      engine_->NotifyView(*this, ViewEvent{ViewChange::Children, {}, false});
      return out;
    }
  }
  return nullptr;
}

// Each part exists at most once per object: a second call returns the first part with its state
// intact.
#define TOVALO_ADD_PART(Type, member, Fn)                \
  Type& GameObject::Fn() {                               \
    if (!member) member = std::make_unique<Type>(*this); \
    return *member;                                      \
  }
TOVALO_ADD_PART(Label, label_, AddLabel)
TOVALO_ADD_PART(InputField, input_, AddInput)
TOVALO_ADD_PART(Button, button_, AddButton)
TOVALO_ADD_PART(Image, image_, AddImage)
TOVALO_ADD_PART(Animator, animator_, AddAnimator)
TOVALO_ADD_PART(AudioSource, audio_, AddAudio)
#undef TOVALO_ADD_PART

Component& GameObject::AddComponent(std::unique_ptr<Component> component) {
  components_.push_back(std::move(component));
  return *components_.back();
}

// ---- Component ----

Component::Component(GameObject& owner) : owner_(&owner) {}

// Derived members are already gone when this runs, so the destructors of a routine's locals must
// not touch them.
Component::~Component() { owner_->engine().scheduler().StopAll(this); }

Engine& Component::engine() const { return owner_->engine(); }

const Services& Component::services() const { return owner_->engine().services(); }

void Component::StartCoroutine(Routine routine) { engine().scheduler().Start(this, std::move(routine)); }

void Component::StopAllCoroutines() { engine().scheduler().StopAll(this); }

bool Component::HasHandler(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }

bool Component::Invoke(std::string_view name, const HandlerArgs& args) {
  auto it = handlers_.find(name);
  if (it == handlers_.end()) return false;
  // Called through a copy, because a handler that registers a new one under its own name would
  // otherwise destroy the function while it runs.
  auto fn = it->second;
  fn(args);
  return true;
}

void Component::Handler(std::string name, std::function<void(const HandlerArgs&)> fn) {
  handlers_[std::move(name)] = std::move(fn);
}

GameObject& Component::Require(std::string_view name) const {
  if (GameObject* o = engine().Find(name)) return *o;
  engine().ReportLayoutError("no object named '" + std::string(name) + "'");
  return engine().StandIn(name);
}

#define TOVALO_REQUIRE_PART(Type, Fn, accessor, what)                              \
  Type& Component::Fn(std::string_view name) const {                               \
    GameObject& o = Require(name);                                                 \
    if (Type* part = o.accessor()) return *part;                                   \
    engine().ReportLayoutError("object '" + std::string(name) + "' is not " what); \
    return *engine().StandIn(name).accessor();                                     \
  }
TOVALO_REQUIRE_PART(Label, RequireLabel, label, "a text label")
TOVALO_REQUIRE_PART(InputField, RequireInput, input, "an input field")
TOVALO_REQUIRE_PART(Button, RequireButton, button, "a button")
TOVALO_REQUIRE_PART(Image, RequireImage, image, "an image")
TOVALO_REQUIRE_PART(Animator, RequireAnimator, animator, "an animator")
TOVALO_REQUIRE_PART(AudioSource, RequireAudio, audio, "a sound")
#undef TOVALO_REQUIRE_PART

void Component::Log(std::string_view line) const {
  if (services().log) services().log->Log(line);
}

}  // namespace tovalo
