#include "ManageWarning.h"

#include <cstdio>

using tovalo::HandlerArgs;

namespace {
// Sic: the key is spelt this way on every installed device.
constexpr const char* kWarningKey = "dateLastWaring";
}  // namespace

ManageWarning::ManageWarning(tovalo::GameObject& owner) : Component(owner) {
  Handler("clickok", [this](const HandlerArgs&) { clickok(); });
}

std::string ManageWarning::DayText(const tovalo::LocalDateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
  return text;
}

void ManageWarning::Start() {
  const std::string today = DayText(services().clock->Now());
  // Anything but today's exact text, a damaged value included, shows the panel.
  tovalo::PreferenceStore& prefs = *services().prefs;
  if (prefs.HasKey(kWarningKey) && prefs.GetString(kWarningKey) == today) Remove();
}

void ManageWarning::clickok() {
  services().prefs->SetString(kWarningKey, DayText(services().clock->Now()));
  Remove();
}

void ManageWarning::Remove() {
  // Hidden now so that it is never drawn; the object goes at the end of the frame.
  gameObject().SetActive(false);
  engine().Destroy(gameObject());
}
