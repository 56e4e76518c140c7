// The local reminders: the first one a day after the first launch, and six
// weekly evening reminders planned anew at every launch. One per run of the
// app: it keeps its object across screen loads, and the copy that comes with
// a later load of its screen removes itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Engine.h"

class notif24h : public tovalo::Component {
 public:
  explicit notif24h(tovalo::GameObject& owner);
  ~notif24h() override;

  // The live reminder component of this run, or nullptr.
  static notif24h* instance;

  // Schedules a one-shot notification; action, if given, gets whether it was scheduled.
  static void SetupNotification(const tovalo::Services& services, const std::string& title, const std::string& str,
                                std::int32_t iSec, std::int32_t iId, std::function<void(bool)> action);
  // Removes the delivered and the pending notification with this id.
  static void RemoveNotification(const tovalo::Services& services, std::int32_t id);

 protected:
  void Awake() override;
  void Start() override;

 private:
  void OnPermission(bool granted);
  void ShowFirstNotification();
  tovalo::Routine ShowWeeklyNotiification();  // sic

  bool removed_ = false;
  // The permission answer may come after this component is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
