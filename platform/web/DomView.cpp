#include "DomView.h"

#include <emscripten/val.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "PageCalls.h"

namespace tovalo::web {

using emscripten::val;

namespace {

void Convert(const val& from, LayoutNode& to) {
  to.tag = from["tag"].as<std::string>();
  to.text = from["text"].as<std::string>();
  val attrs = from["attrs"];
  const int n = attrs["length"].as<int>();
  for (int i = 0; i < n; ++i) to.attrs.emplace(attrs[i][0].as<std::string>(), attrs[i][1].as<std::string>());
  val children = from["children"];
  const int m = children["length"].as<int>();
  // Sized once before the recursion, so the children are not moved while they are being filled.
  to.children.resize(static_cast<std::size_t>(m));
  for (int i = 0; i < m; ++i) Convert(children[i], to.children[static_cast<std::size_t>(i)]);
}

// Keys once the tree is complete: its nodes no longer move.
void Index(const val& from, const LayoutNode& to, std::map<const LayoutNode*, int>& keys) {
  // The key belongs to the node's address, so copying or moving the tree afterwards would lose it.
  // Both trees can be walked in step because Convert kept the order and number of children.
  keys[&to] = from["key"].as<int>();
  val children = from["children"];
  for (std::size_t i = 0; i < to.children.size(); ++i) Index(children[static_cast<int>(i)], to.children[i], keys);
}

std::string CssColor(const Color& c) {
  // Out-of-range channels are clamped first; 0.5 becomes 127.5 and rounds to 128.
  auto channel = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  char out[64];
  std::snprintf(out, sizeof out, "rgba(%d, %d, %d, %.3f)", channel(c.r), channel(c.g), channel(c.b),
                std::clamp(c.a, 0.0f, 1.0f));
  return out;
}

}  // namespace

bool PageLayoutSource::Load(std::string_view screen, LayoutNode& root, std::string& error) {
  val tree = page::LayoutTree(std::string(screen));
  if (tree.isNull() || tree.isUndefined()) {
    error = "layout/" + std::string(screen) + ".html is not part of the app";
    return false;
  }
  root = LayoutNode{};
  Convert(tree, root);
  Index(tree, root, keys_);
  return true;
}

int PageLayoutSource::KeyOf(const LayoutNode* node) const {
  auto it = keys_.find(node);
  // -1 covers a null node as well as one that did not come from the page.
  return it == keys_.end() ? -1 : it->second;
}

GameObject* DomView::Lookup(double id) const {
  // The page hands ids back as doubles; an id no longer live gives null.
  auto it = live_.find(static_cast<std::uint64_t>(id));
  return it == live_.end() ? nullptr : it->second;
}

void DomView::OnScreenSwap(std::string_view screen) { page::view::Screen(std::string(screen)); }

void DomView::OnCreated(GameObject& root) {
  const int key = layouts_->KeyOf(root.source());
  if (key < 0) return;  // made by code: nothing on the page stands for it
  GameObject* parent = root.parent();
  if (parent && !live_.count(parent->id())) return;
  // The copy goes before the next sibling that has an element. Looked for from
  // the end: a copy is nearly always the last child, and a roster of thousands
  // of rows must not cost a walk over its siblings for each.
  double before = 0;
  if (parent) {
    for (std::size_t i = parent->childCount(); i-- > 0;) {
      GameObject* sibling = parent->child(i);
      if (sibling == &root) break;
      if (live_.count(sibling->id())) before = JsId(sibling->id());
    }
  }
  // A copy of a template is an ordinary object on the page.
  const bool copy = root.source()->Has("data-template") && root.activeSelf();
  page::view::Create(JsId(root.id()), key, parent ? JsId(parent->id()) : 0.0, before, copy);
  live_[root.id()] = &root;
  for (std::size_t i = 0; i < root.childCount(); ++i) BindTree(root, *root.child(i));
  ApplyAll(root);
}

void DomView::BindTree(GameObject& root, GameObject& object) {
  const int key = layouts_->KeyOf(object.source());
  if (key < 0) return;
  page::view::Bind(JsId(root.id()), JsId(object.id()), key);
  live_[object.id()] = &object;
  for (std::size_t i = 0; i < object.childCount(); ++i) BindTree(root, *object.child(i));
  ApplyAll(object);
}

void DomView::ApplyAll(GameObject& o) {
  const double id = JsId(o.id());
  page::view::SetHidden(id, !o.activeSelf());
  if (Label* l = o.label()) page::view::SetText(id, l->text());
  if (InputField* in = o.input()) page::view::SetValue(id, in->text());
  if (Button* b = o.button()) {
    page::view::SetDisabled(id, !b->interactable());
    if (b->toggle()) page::view::SetAttr(id, std::string("aria-pressed"), std::string(b->pressed() ? "true" : "false"));
  }
  if (Image* img = o.image()) {
    if (o.source() && (o.source()->Has("data-color") || !(img->color() == Color{})))
      page::view::SetColor(id, CssColor(img->color()));
    if (img->picture() != (o.source() ? o.source()->Get("src") : std::string_view()))
      page::view::SetPicture(id, img->picture());
  }
  // The state a layout starts an animator in (the bottom bar "closed").
  if (Animator* a = o.animator(); a && !a->state().empty()) page::view::AnimState(id, a->state());
  if (o.button() || o.input()) page::view::MarkControl(id, o.button() != nullptr, o.input() != nullptr);
  ApplyTerms(o);
}

void DomView::ApplyTerms(GameObject& o) {
  if (!o.source()) return;
  const double id = JsId(o.id());
  for (const auto& [attr, target] :
       {std::pair{"data-placeholder-term", "placeholder"}, std::pair{"data-aria-term", "aria-label"}}) {
    std::string_view term = o.source()->Get(attr);
    if (!term.empty() && localization_->HasTerm(term))
      page::view::SetAttr(id, std::string(target), localization_->Term(term));
  }
}

void DomView::OnDestroyed(GameObject& object) {
  auto it = live_.find(object.id());
  if (it == live_.end()) return;
  live_.erase(it);
  page::view::Destroy(JsId(object.id()));
}

void DomView::OnViewChange(GameObject& o, const ViewEvent& e) {
  if (!live_.count(o.id())) return;
  const double id = JsId(o.id());
  switch (e.change) {
    case ViewChange::Active: page::view::SetHidden(id, !o.activeSelf()); break;
    case ViewChange::Text:
      if (o.input())
        page::view::SetValue(id, o.input()->text());
      else if (o.label())
        page::view::SetText(id, o.label()->text());
      break;
    case ViewChange::Interactable:
      if (o.button()) page::view::SetDisabled(id, !o.button()->interactable());
      break;
    case ViewChange::Focus: page::view::Focus(id, engine_ && engine_->focused() == &o); break;
    case ViewChange::Color:
      if (o.image()) page::view::SetColor(id, CssColor(o.image()->color()));
      break;
    case ViewChange::Picture:
      if (o.image()) page::view::SetPicture(id, o.image()->picture());
      break;
    case ViewChange::AnimatorBool: page::view::AnimBool(id, std::string(e.name), e.value); break;
    case ViewChange::AnimatorTrigger:
      page::view::AnimTrigger(id, std::string(e.name));
      // A trigger that steps the animator's state shows the new state too.
      if (e.value && o.animator()) page::view::AnimState(id, o.animator()->state());
      break;
    case ViewChange::AnimatorState: page::view::AnimState(id, std::string(e.name)); break;
    case ViewChange::Audio: page::view::PlayAudio(id, std::string(e.name)); break;
    case ViewChange::Pressed:
      if (o.button())
        page::view::SetAttr(id, std::string("aria-pressed"), std::string(o.button()->pressed() ? "true" : "false"));
      break;
    case ViewChange::Children:
      // Children are only appended or removed, and each element is put in its
      // place when it is created (OnCreated) and taken out when it goes
      // (OnDestroyed): resending the whole list here made every insertion cost
      // as much as the list, a stored roster of thousands of names seconds.
      break;
  }
}

}  // namespace tovalo::web
