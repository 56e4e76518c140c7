// Screen objects and the components that live on them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Layout.h"
#include "Routine.h"
#include "Services.h"
#include "Ui.h"

namespace tovalo {

class Component;
class Engine;

class GameObject {
 public:
  GameObject(Engine& engine, std::string name, const LayoutNode* source);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  // Unique for the run of the engine; never reused, so a view can key on it.
  std::uint64_t id() const { return id_; }
  // False while the engine is still building the object (its view hears
  // nothing of it until then).
  bool built() const { return built_; }
  Engine& engine() const { return *engine_; }
  // The layout element this object was made from (nullptr for objects made by code).
  const LayoutNode* source() const { return source_; }
  std::string_view Attr(std::string_view key) const;

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  GameObject* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  GameObject* child(std::size_t index) const;
  int siblingIndex() const;
  GameObject* FindChild(std::string_view name) const;       // direct children only
  GameObject* FindDescendant(std::string_view name) const;  // depth first, this excluded
  GameObject& AddChild(std::unique_ptr<GameObject> child);
  std::unique_ptr<GameObject> DetachChild(GameObject& child);

  Label* label() const { return label_.get(); }
  InputField* input() const { return input_.get(); }
  Button* button() const { return button_.get(); }
  Image* image() const { return image_.get(); }
  Animator* animator() const { return animator_.get(); }
  AudioSource* audio() const { return audio_.get(); }
  Label& AddLabel();
  InputField& AddInput();
  Button& AddButton();
  Image& AddImage();
  Animator& AddAnimator();
  AudioSource& AddAudio();

  Component& AddComponent(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <typename T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }

  bool pendingDestroy() const { return pendingDestroy_; }

 private:
  friend class Engine;
  Engine* engine_;
  std::uint64_t id_;
  bool built_ = false;
  std::string name_;
  const LayoutNode* source_;
  bool active_ = true;
  bool pendingDestroy_ = false;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::unique_ptr<Label> label_;
  std::unique_ptr<InputField> input_;
  std::unique_ptr<Button> button_;
  std::unique_ptr<Image> image_;
  std::unique_ptr<Animator> animator_;
  std::unique_ptr<AudioSource> audio_;
};

class Component {
 public:
  explicit Component(GameObject& owner);
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *owner_; }
  Engine& engine() const;
  const Services& services() const;

  void StartCoroutine(Routine routine);
  void StopAllCoroutines();

  // Handlers that layouts bind controls to, by name.
  bool HasHandler(std::string_view name) const;
  bool Invoke(std::string_view name, const HandlerArgs& args);

  bool awoken() const { return awoken_; }
  // The name the component was created under from a layout ("" when made by code).
  const std::string& typeName() const { return typeName_; }
  bool started() const { return started_; }

 protected:
  // Creation step (when the object is first active), the step before the
  // first frame, and the per-frame update.
  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}

  void Handler(std::string name, std::function<void(const HandlerArgs&)> fn);

  // Named screen objects. A missing one is a layout error: it is reported to
  // the engine and a stand-in is returned so that nothing crashes.
  GameObject& Require(std::string_view name) const;
  Label& RequireLabel(std::string_view name) const;
  InputField& RequireInput(std::string_view name) const;
  Button& RequireButton(std::string_view name) const;
  Image& RequireImage(std::string_view name) const;
  Animator& RequireAnimator(std::string_view name) const;
  AudioSource& RequireAudio(std::string_view name) const;

  void Log(std::string_view line) const;

 private:
  friend class Engine;
  GameObject* owner_;
  std::string typeName_;
  bool awoken_ = false;
  bool started_ = false;
  std::map<std::string, std::function<void(const HandlerArgs&)>, std::less<>> handlers_;
};

}  // namespace tovalo
