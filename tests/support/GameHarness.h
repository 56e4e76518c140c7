// The game on the in-memory platform, with the real layouts and localization.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "game/Components.h"
#include "game/core/GameData.h"
#include "game/screens/LevelManager.h"
#include "platform/fake/FakePlatform.h"
#include "platform/native/HtmlLayout.h"

#ifndef TOVALO_SOURCE_DIR
#error "TOVALO_SOURCE_DIR must name the source tree"
#endif

class GameHarness {
 public:
  GameHarness() : layouts(std::string(TOVALO_SOURCE_DIR) + "/layout") {
    GameData::Reset();
    LevelManager::isloadedcontent = false;
    std::string error;
    EXPECT_TRUE(platform.LoadLanguages(std::string(TOVALO_SOURCE_DIR) + "/i18n", &error)) << error;
    RegisterGameComponents(registry);
    engine = std::make_unique<tovalo::Engine>(platform.services(), layouts, registry);
    engine->SetViewSink(&platform.view);
  }
  ~GameHarness() {
    engine.reset();
    GameData::Reset();
  }

  // Loads a screen and runs its first frame.
  void Load(const std::string& screen) {
    engine->LoadScreen(screen);
    engine->Frame(1.0 / 60);
  }
  void Frame(double dt = 1.0 / 60) { engine->Frame(dt); }
  // Runs frames of 1/60 s until seconds have passed.
  void Advance(double seconds) {
    int frames = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 0; i < frames; ++i) engine->Frame(1.0 / 60);
  }

  tovalo::GameObject& Object(const std::string& name) {
    tovalo::GameObject* o = engine->Find(name);
    EXPECT_NE(o, nullptr) << "no object " << name;
    return o ? *o : engine->StandIn(name);
  }
  std::string Text(const std::string& name) {
    auto* l = Object(name).label();
    return l ? l->text() : std::string();
  }
  // Animator calls played on the object, in order ("isShow=true", "play:FadeIn").
  std::vector<std::string> Played(const std::string& name) { return platform.view.Played(Object(name)); }
  bool Shown(const std::string& name) { return Object(name).activeInHierarchy(); }
  bool Click(const std::string& name) {
    auto* b = Object(name).button();
    EXPECT_NE(b, nullptr) << name << " is not a button";
    return b && b->Click();
  }

  void SetRoster(std::initializer_list<const char*> names) {
    auto list = std::make_shared<Roster>();
    for (const char* n : names) list->push_back(n);
    GameData::PlayerList(list);
  }

  tovalo::fake::Platform platform;
  tovalo::HtmlLayoutSource layouts;
  tovalo::ComponentRegistry registry;
  std::unique_ptr<tovalo::Engine> engine;
};
