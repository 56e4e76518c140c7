// The game on the in-memory platform, with the real layouts and localization.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "game/Components.h"
#include "game/core/GameData.h"
#include "game/screens/LevelManager.h"
#include "game/util/Screenshot.h"
#include "platform/fake/FakePlatform.h"
#include "platform/native/HtmlLayout.h"
#include "support/InlineLayouts.h"

#ifndef TOVALO_SOURCE_DIR
#error "TOVALO_SOURCE_DIR must name the source tree"
#endif

class GameHarness {
 public:
  GameHarness() {
    ResetRun();
    LoadLanguages();
    RegisterGameComponents(registry);
    engine = std::make_unique<tovalo::Engine>(platform.services(), layouts, registry);
    engine->SetViewSink(&platform.view);
  }

  // The app closed and started again on the same device: the preferences, the
  // chosen language and the notifications stay, everything of the run goes.
  void Relaunch() {
    engine.reset();
    ResetRun();
    std::string language = platform.localization.remembered;
    platform.localization = tovalo::fake::Terms();
    platform.localization.remembered = language;
    LoadLanguages();
    engine = std::make_unique<tovalo::Engine>(platform.services(), layouts, registry);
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

  // What a new run of the app starts with.
  static void ResetRun() {
    GameData::Reset();
    LevelManager::isloadedcontent = false;
    Screenshot::count = 0;
  }
  void LoadLanguages() {
    std::string error;
    EXPECT_TRUE(platform.LoadLanguages(std::string(TOVALO_SOURCE_DIR) + "/i18n", &error)) << error;
  }

  tovalo::fake::Platform platform;
  // The real layouts of layout/, unless a test gives a screen of its own.
  InlineLayouts layouts{std::string(TOVALO_SOURCE_DIR) + "/layout"};
  tovalo::ComponentRegistry registry;
  std::unique_ptr<tovalo::Engine> engine;
};
