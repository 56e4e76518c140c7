// The engine that stands in for the platform's game engine: screens loaded by
// name, their objects and components, the frame loop and the scheduler.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Layout.h"
#include "Routine.h"
#include "Scene.h"
#include "Services.h"

namespace tovalo {

using ComponentFactory = std::function<std::unique_ptr<Component>(GameObject&)>;

// Component types by the name layouts use in data-component.
class ComponentRegistry {
 public:
  void Add(std::string name, ComponentFactory factory);
  template <typename T>
  void Add(std::string name) {
    Add(std::move(name), [](GameObject& o) { return std::make_unique<T>(o); });
  }
  const ComponentFactory* Find(std::string_view name) const;

 private:
  std::map<std::string, ComponentFactory, std::less<>> factories_;
};

class Engine {
 public:
  Engine(const Services& services, LayoutSource& layouts, const ComponentRegistry& components);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const Services& services() const { return services_; }
  Scheduler& scheduler() { return scheduler_; }

  // ---- Screens ----
  // Replaces the current screen at the start of the next frame; the objects
  // kept across loads stay.
  void LoadScreen(std::string_view name);
  const std::string& screenName() const { return screenName_; }
  // Keeps a root object (and its components) alive across screen loads.
  void KeepAcrossLoads(GameObject& object);

  // ---- Objects ----
  // Depth first over the screen's roots, then the kept objects; inactive ones included.
  GameObject* Find(std::string_view name) const;
  // A copy of the object as its layout describes it, appended to parent's
  // children (or as a root), shown, its components created anew.
  GameObject& Instantiate(const GameObject& original, GameObject* parent);
  // Removed at the end of the frame, with its children and components.
  void Destroy(GameObject& object);
  std::size_t rootCount() const { return roots_.size(); }
  GameObject* root(std::size_t i) const { return i < roots_.size() ? roots_[i].get() : nullptr; }
  // A stand-in for an object a layout lacks, carrying every UI part.
  GameObject& StandIn(std::string_view name);

  // ---- Frames ----
  // One frame: a pending screen load, fixed steps, Start and Update of the
  // components, the routines that are due, end-of-frame waits, destruction.
  void Frame(double deltaSeconds);
  double time() const { return scheduler_.time(); }
  std::uint64_t frameCount() const { return scheduler_.frame(); }
  double fixedDeltaTime = 0.02;

  // ---- Platform-facing ----
  void SetViewSink(ViewSink* sink) { view_ = sink; }
  ViewSink* viewSink() const { return view_; }
  // Tells the view of a change to a built object; objects being built report nothing.
  void NotifyView(GameObject& object, const ViewEvent& event) {
    if (view_ && object.built()) view_->OnViewChange(object, event);
  }
  std::uint64_t NextObjectId() { return ++lastObjectId_; }
  void SetOrientation(Orientation orientation);
  Orientation orientation() const { return orientation_; }
  GameObject* focused() const { return focused_; }
  void SetFocus(GameObject* object);
  // The view's own focus moved (a tap, a key): the engine follows without telling
  // the view back, which by then may have moved on again.
  void FollowViewFocus(GameObject* object) { focused_ = object; }

  // Layout faults met while loading or looking up objects: a missing object,
  // a control bound to a handler nobody has, an unknown component type.
  const std::vector<std::string>& layoutErrors() const { return layoutErrors_; }
  void ReportLayoutError(std::string message);

  // Called when an object becomes active: its components get their creation step.
  void OnActivated(GameObject& object);
  void OnDestroying(GameObject& object);
  // A subtree is complete: it reports its changes from now on, and the view
  // hears of it once.
  void OnBuilt(GameObject& root);

  // A control's binding as the layout writes it: "Name", "Name(a)", "Type.Name(a)".
  struct Binding;

 private:
  void ApplyScreenLoad();
  Component* FindHandler(GameObject& object, const Binding& b, std::string& why) const;
  std::string Caption(const LayoutNode& node);
  std::unique_ptr<GameObject> Build(const LayoutNode& node, bool forceActive);
  void BindControls(GameObject& object);
  void AwakeActive(GameObject& object);
  void CollectActive(GameObject& object, std::vector<Component*>& out) const;
  void DestroyPending();

  Services services_;
  LayoutSource* layouts_;
  const ComponentRegistry* components_;
  Scheduler scheduler_;
  ViewSink* view_ = nullptr;
  Orientation orientation_ = Orientation::Portrait;
  GameObject* focused_ = nullptr;

  std::map<std::string, std::unique_ptr<LayoutNode>, std::less<>> layoutCache_;
  std::string screenName_;
  std::string pendingScreen_;
  bool hasPendingScreen_ = false;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<std::unique_ptr<GameObject>> kept_;
  std::vector<std::unique_ptr<GameObject>> standIns_;
  std::vector<GameObject*> toDestroy_;
  std::vector<std::string> layoutErrors_;
  double fixedAccumulator_ = 0;
  std::uint64_t lastObjectId_ = 0;
};

}  // namespace tovalo
