// The app on the page: the platform's services, the DOM view and the engine,
// driven by the page's animation frames. Page events are queued by the page
// and handed to the engine at the start of the next frame, so a tap never runs
// inside another handler.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <memory>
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

// One crossing each way: the page's events of the frame come in as one text,
// and the frame's view changes leave as one batch.
void Frame(double seconds, std::string eventsJson) {
  if (!app) return;
  std::string error;
  const std::vector<PageEvent> events = ReadPageEvents(eventsJson, error);
  if (!error.empty()) app->log.Log(error);
  app->keyboard.BeginFrame(KeysOf(events));
  DispatchPageEvents(*app->engine, events,
                     {[](double id) { return app->view.Lookup(id); },
                      [](int ticket, bool granted) { app->notifications.Answer(ticket, granted); }},
                     seconds);
  app->engine->Frame(seconds);
  FlushView();
}

void WebDone(int id, bool ok, int status, std::string body, std::string error) {
  if (app) app->web.Finish(id, ok, status, body, error);
  FlushView();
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
  FlushView();
  for (const std::string& e : app->engine->layoutErrors()) app->log.Log("layout error: " + e);
  return app->engine->screenName() == screen;
}

void AddLanguage(std::string name, std::string json) {
  if (app) app->localization.Add(name, json, app->log);
  FlushView();
}

double NextWake() { return app && app->engine ? app->engine->scheduler().NextWakeIn() : -1; }

}  // namespace
}  // namespace tovalo::web

EMSCRIPTEN_BINDINGS(tovalo) {
  emscripten::function("start", &tovalo::web::Start);
  emscripten::function("frame", &tovalo::web::Frame);
  emscripten::function("webDone", &tovalo::web::WebDone);
  emscripten::function("addLanguage", &tovalo::web::AddLanguage);
  emscripten::function("nextWake", &tovalo::web::NextWake);
}
