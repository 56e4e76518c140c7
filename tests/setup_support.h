// The roster screen on the in-memory platform.
#pragma once

#include <string>
#include <vector>

#include "game/setup/PlayerManager.h"
#include "game/setup/manageentryname.h"
#include "support/GameHarness.h"

struct RosterScreen : GameHarness {
  // Loads "Player"; its soft lookup stays unanswered unless a test answers post 0.
  void Open() {
    Load("Player");
    pm = PlayerManager::instance;
  }
  void Type(const std::string& field, const std::string& text) { Object(field).input()->SetText(text); }
  void Add(const std::string& name) {
    Type("fieldname", name);
    Click("btnadd");
  }
  // The roster as the rows show it: the names their labels hold as plain
  // runs (U+2068 name U+2069), in order.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    tovalo::GameObject& parent = Object("objparent");
    for (std::size_t i = 0; i < parent.childCount(); ++i) {
      tovalo::GameObject* row = parent.child(i);
      if (row->pendingDestroy()) continue;
      std::string text = row->FindDescendant("txtname")->label()->text();
      const std::string open = "\u2068", close = "\u2069";
      const bool run = text.size() >= 6 && text.starts_with(open) && text.ends_with(close);
      EXPECT_TRUE(run) << "row " << i << " shows its name as plain text: " << text;
      out.push_back(run ? text.substr(open.size(), text.size() - open.size() - close.size()) : text);
    }
    return out;
  }
  tovalo::GameObject& Row(std::size_t i) { return *Object("objparent").child(i); }
  std::string Stored() { return platform.prefs.GetString("brevoxplayers"); }
  int Plays(const std::string& sound) { return Object(sound).audio()->playCount(); }

  PlayerManager* pm = nullptr;
};
