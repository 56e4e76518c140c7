/*
 * Plans the app's local reminders once the player has answered the permission question. Awake
 * settles which copy of the component lives on, and Start asks for permission on that copy alone.
 * The answer leads to OnPermission, which schedules the first reminder if its key is not stored
 * yet and starts the coroutine that replaces the weekly ones. Both go through the static
 * SetupNotification, whose callbacks hold their own copy of the services and so do not need the
 * component.
 */
#include "notif24h.h"

#include "game/reminders/ReminderPlan.h"

using tovalo::Routine;
using tovalo::Services;

notif24h* notif24h::instance = nullptr;

namespace {
constexpr const char* kFirstKey = "Notification24hours";
// Id 0 lies outside the weekly ids 1 to 6, so replanning those at a launch leaves a first reminder
// that is still pending untouched.
constexpr std::int32_t kFirstId = 0;
constexpr std::int32_t kFirstDelay = 86400;

void LogTo(const Services& services, const std::string& line) {
  if (services.log) services.log->Log(line);
}
}  // namespace

notif24h::notif24h(tovalo::GameObject& owner) : Component(owner) {}

notif24h::~notif24h() {
  *alive_ = false;
  // A surplus copy is destroyed while the live one is registered; the test keeps its destructor
  // from clearing the live one's pointer.
  if (instance == this) instance = nullptr;
}

void notif24h::Awake() {
  // Only a whole root outlives a screen load.
  if (gameObject().parent()) engine().ReportLayoutError("notif24h must sit on a root object of its screen");
  engine().KeepAcrossLoads(gameObject());
  if (instance != nullptr && instance != this) {
    // Destroying need not take effect at once, so Start can still run on this copy; the flag stops
    // it from asking for permission a second time.
    removed_ = true;
    engine().Destroy(gameObject());
    return;
  }
  instance = this;
}

void notif24h::Start() {
  if (removed_) return;
  // The callback holds only a weak pointer, so it does not prolong the flag's life: after
  // destruction the lock fails and the captured this is never used.
  std::weak_ptr<bool> alive = alive_;
  services().notifications->RequestPermission([this, alive](bool granted) {
    if (auto a = alive.lock(); a && *a) OnPermission(granted);
  });
}

void notif24h::OnPermission(bool granted) {
  Log(granted ? "Notification has been approved" : "Notification not approved");
  // Scheduled whether or not permission was given: showing them is the platform's matter.
  if (!services().prefs->HasKey(kFirstKey)) ShowFirstNotification();
  StartCoroutine(ShowWeeklyNotiification());
  services().analytics->CustomEvent("AllowNotification",
                                    {{"Result", granted ? "true" : "false"}, {"Platform", "android"}});
}

void notif24h::ShowFirstNotification() {
  const Services s = services();
  tovalo::Localization& terms = *s.localization;
  SetupNotification(s, terms.Term("server app name"), terms.Term("Notification 1 - test"), kFirstDelay, kFirstId,
                    [s](bool scheduled) {
                      // Left absent on failure, so the next launch tries again.
                      if (scheduled)
                        s.prefs->SetInt(kFirstKey, 1);
                      else
                        LogTo(s, "Error with first notification");
                    });
}

void notif24h::SetupNotification(const Services& services, const std::string& title, const std::string& str,
                                 std::int32_t iSec, std::int32_t iId, std::function<void(bool)> action) {
  LogTo(services, "Setup notification id " + std::to_string(iId) + " in " + std::to_string(iSec) + " sec");
  const Services s = services;
  s.notifications->ScheduleWithAnswer(
      iId, title, str, static_cast<std::int64_t>(iSec),
      [s, iId, action = std::move(action)](bool scheduled, const std::string& error) {
        LogTo(s, scheduled ? "Notif id : " + std::to_string(iId) + " OK" : "Error notif : " + error);
        if (action) action(scheduled);
      });
}

void notif24h::RemoveNotification(const Services& services, std::int32_t id) {
  LogTo(services, "Remove notification " + std::to_string(id));
  services.notifications->RemoveDelivered(id);
  services.notifications->RemovePending(id);
}

Routine notif24h::ShowWeeklyNotiification() {
  const Services s = services();
  // Clearing ids 1 to 6 comes before any scheduling, as a removal made later would also take away
  // the reminders just planned under the same ids.
  for (std::int32_t id = 1; id <= 6; ++id) RemoveNotification(s, id);
  // The clock is read once, so the plan counts every delay from the same moment, although the
  // half-second pauses spread the scheduling over a few seconds.
  const tovalo::LocalDateTime dt = s.clock->Now();
  const std::string _Title = "server app name";
  const std::string _TextFriday = "Notification 2 - test";
  const std::string _TextSaturday = "Notification 3 - test";
  // Texts are taken in the current language at the moment each is scheduled.
  for (const ReminderPlan::Reminder& r : ReminderPlan::Weekly(dt)) {
    SetupNotification(s, s.localization->Term(_Title), s.localization->Term(r.friday ? _TextFriday : _TextSaturday),
                      r.delaySeconds, r.id, nullptr);
    co_await tovalo::WaitForSeconds(0.5);
  }
}
