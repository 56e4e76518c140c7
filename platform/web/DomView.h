// Screens on the page: layouts read with the browser's own parser, and a view
// that keeps each engine object's element in step with it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "engine/Engine.h"
#include "engine/Layout.h"

namespace tovalo::web {

// layout/<Screen>.html as the page fetched it, parsed by the browser. Every
// element keeps a key, so the view can clone the element an object came from.
class PageLayoutSource : public LayoutSource {
 public:
  bool Load(std::string_view screen, LayoutNode& root, std::string& error) override;
  // The element key of a layout node; -1 for nodes not read here.
  int KeyOf(const LayoutNode* node) const;

 private:
  std::map<const LayoutNode*, int> keys_;
};

class DomView : public ViewSink {
 public:
  DomView(const PageLayoutSource& layouts, const Localization& localization)
      : layouts_(&layouts), localization_(&localization) {}
  void AttachEngine(Engine& engine) { engine_ = &engine; }

  void OnScreenSwap(std::string_view screen) override;
  void OnCreated(GameObject& root) override;
  void OnDestroyed(GameObject& object) override;
  void OnViewChange(GameObject& object, const ViewEvent& event) override;

  // The object a page event names, when it is still there.
  GameObject* Lookup(double id) const;

 private:
  void BindTree(GameObject& root, GameObject& object);
  void ApplyAll(GameObject& object);
  void ApplyTerms(GameObject& object);

  const PageLayoutSource* layouts_;
  const Localization* localization_;
  Engine* engine_ = nullptr;
  std::map<std::uint64_t, GameObject*> live_;  // objects that have an element
};

}  // namespace tovalo::web
