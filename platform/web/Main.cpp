// The app on the page: the platform's services, the DOM view and the engine,
// driven by the page's animation frames. Page events are queued by the page
// and handed to the engine at the start of the next frame, so a tap never runs
// inside another handler.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <memory>
#include <set>
#include <string>

#include "DomView.h"
#include "Host.h"
#include "WebServices.h"
#include "engine/Engine.h"
#include "game/Components.h"
#include "game/content/ContentService.h"

namespace tovalo::web {
namespace {

using emscripten::val;

struct App {
  WebPreferenceStore prefs;
  WebClientFetch web;
  WebLocalization localization;
  WebClock clock{localization};
  WebRandom random;
  WebKeyboard keyboard;
  WebBrowser browser;
  WebNotifications notifications;
  WebAnalytics analytics;
  WebCapture capture;
  WebFiles files;
  ConsoleLog log;
  WebDisplay display;
  WebCardShare share;
  PageLayoutSource layouts;
  DomView view{layouts, localization};
  ComponentRegistry registry;
  std::unique_ptr<Engine> engine;

  Services services() {
    Services s;
    s.prefs = &prefs;
    s.web = &web;
    s.localization = &localization;
    s.clock = &clock;
    s.random = &random;
    s.keyboard = &keyboard;
    s.browser = &browser;
    s.notifications = &notifications;
    s.analytics = &analytics;
    s.capture = &capture;
    s.files = &files;
    s.log = &log;
    s.display = &display;
    s.share = &share;
    return s;
  }
};

App* app = nullptr;

void HandleEvent(const val& e) {
  const std::string type = e[0].as<std::string>();
  if (type == "permission") {
    app->notifications.Answer(e[1].as<int>(), e[2].as<bool>());
    return;
  }
  GameObject* o = app->view.Lookup(e[1].as<double>());
  if (!o || o->pendingDestroy()) return;
  if (type == "click") {
    if (o->button()) o->button()->Click();
  } else if (type == "input") {
    if (o->input()) {
      // The page already shows the text; the engine only catches up.
      o->input()->SetText(e[2].as<std::string>());
    }
  } else if (type == "change") {
    if (o->input()) o->input()->EndEdit();
  } else if (type == "submit") {
    if (o->input()) o->input()->Submit();
  } else if (type == "focus") {
    if (app->engine->focused() != o) app->engine->SetFocus(o);
  } else if (type == "blur") {
    if (app->engine->focused() == o) app->engine->SetFocus(nullptr);
  }
}

void Frame(double seconds) {
  if (!app) return;
  val events = Call<val>("takeEvents");
  std::set<char> keys;
  const int n = events["length"].as<int>();
  for (int i = 0; i < n; ++i) {
    val e = events[i];
    if (e[0].as<std::string>() == "key") {
      std::string k = e[2].as<std::string>();
      if (k.size() == 1) keys.insert(k[0]);
    }
  }
  app->keyboard.BeginFrame(std::move(keys));
  for (int i = 0; i < n; ++i) {
    val e = events[i];
    if (e[0].as<std::string>() != "key") HandleEvent(e);
  }
  app->engine->Frame(seconds);
}

void WebDone(int id, bool ok, int status, std::string body, std::string error) {
  if (app) app->web.Finish(id, ok, status, body, error);
}

bool Start(std::string screen, std::string origin) {
  if (app) return false;
  app = new App();
  // Content and votes go to the page's own origin unless the build named a host.
  ContentService::UseOrigin(origin);
  app->prefs.LoadFromStorage();
  app->localization.Load(app->log);
  RegisterGameComponents(app->registry);
  app->engine = std::make_unique<Engine>(app->services(), app->layouts, app->registry);
  app->view.AttachEngine(*app->engine);
  app->engine->SetViewSink(&app->view);
  app->engine->LoadScreen(screen);
  app->engine->Frame(0);
  for (const std::string& e : app->engine->layoutErrors()) app->log.Log("layout error: " + e);
  return app->engine->screenName() == screen;
}

void AddLanguage(std::string name, std::string json) {
  if (app) app->localization.Add(name, json, app->log);
}

std::string ScreenName() { return app && app->engine ? app->engine->screenName() : std::string(); }

int LayoutErrorCount() { return app && app->engine ? static_cast<int>(app->engine->layoutErrors().size()) : 0; }

}  // namespace
}  // namespace tovalo::web

EMSCRIPTEN_BINDINGS(tovalo) {
  emscripten::function("start", &tovalo::web::Start);
  emscripten::function("frame", &tovalo::web::Frame);
  emscripten::function("webDone", &tovalo::web::WebDone);
  emscripten::function("addLanguage", &tovalo::web::AddLanguage);
  emscripten::function("screenName", &tovalo::web::ScreenName);
  emscripten::function("layoutErrorCount", &tovalo::web::LayoutErrorCount);
}
