#include "Routine.h"

#include <algorithm>
#include <cassert>
#include <string>

namespace tovalo {

namespace {
thread_local Scheduler* g_current = nullptr;

RoutineTask& TaskOf(Routine::Handle h) {
  assert(h.promise().task && "a wait was awaited outside a started routine");
  return *h.promise().task;
}
}  // namespace

Scheduler* CurrentScheduler() { return g_current; }

Scheduler::~Scheduler() {
  // Dead tasks have already had their coroutine destroyed, so destroying it here again would be a
  // double free.
  for (auto& t : tasks_)
    if (!t->dead && t->handle) t->handle.destroy();
}

void Scheduler::Start(const Component* owner, Routine routine) {
  if (!routine.valid()) return;
  auto task = std::make_unique<RoutineTask>();
  task->handle = routine.Release();
  task->owner = owner;
  // Must be set before the first step, because a wait finds its task through the promise. The task
  // is on the heap, so this pointer survives growth of the list.
  task->handle.promise().task = task.get();
  RoutineTask* raw = task.get();
  tasks_.push_back(std::move(task));
  Resume(*raw);
  Sweep();
}

void Scheduler::Resume(RoutineTask& task) {
  if (task.dead) return;
  task.wait = WaitKind::None;
  task.request.reset();
  // Saved and restored because a step may start another routine, whose first step then runs nested
  // inside this one.
  Scheduler* previous = std::exchange(g_current, this);
  ++resuming_;
  task.running = true;
  task.handle.resume();
  task.running = false;
  --resuming_;
  g_current = previous;
  // A routine stopped while it ran is destroyed only now that it has left its step.
  if (task.dead || task.handle.done()) {
    task.handle.destroy();
    task.dead = true;
  }
}

void Scheduler::StopAll(const Component* owner) {
  for (auto& t : tasks_) {
    if (!t->dead && t->owner == owner) {
      t->dead = true;
      // Destroying a coroutine that is executing is undefined, so a running one is only marked and
      // Resume destroys it afterwards.
      if (!t->running) t->handle.destroy();
    }
  }
  Sweep();
}

std::size_t Scheduler::CountOf(const Component* owner) const {
  return static_cast<std::size_t>(
      std::count_if(tasks_.begin(), tasks_.end(), [&](const auto& t) { return !t->dead && t->owner == owner; }));
}

std::size_t Scheduler::size() const {
  return static_cast<std::size_t>(std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->dead; }));
}

double Scheduler::NextWakeIn() const {
  double next = -1;
  for (const auto& t : tasks_) {
    if (t->dead || t->wait != WaitKind::Seconds) continue;
    const double in = std::max(t->wakeTime - time_, 0.0);
    if (next < 0 || in < next) next = in;
  }
  return next;
}

void Scheduler::Sweep() {
  // Entries are only erased at the outermost level, so a routine that starts or
  // stops another never sees its own task move.
  if (resuming_ > 0) return;
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return t->dead; }), tasks_.end());
}

template <typename Ready>
void Scheduler::ResumeWhere(Ready ready) {
  // Routines started during this pass wait for the next one.
  std::vector<RoutineTask*> due;
  for (auto& t : tasks_)
    if (!t->dead && ready(*t)) due.push_back(t.get());
  // Checked again because an earlier step in this pass may have stopped this routine.
  for (RoutineTask* t : due)
    if (!t->dead && ready(*t)) Resume(*t);
  Sweep();
}

void Scheduler::ResumeFixedStep() {
  ResumeWhere([&](const RoutineTask& t) { return t.wait == WaitKind::FixedStep && t.fixedStep < fixedSteps_; });
}

void Scheduler::ResumeFrame() {
  // An answer that is not there within the limit is given up: the routine goes
  // on as after a failed transfer, and the answer is dropped if it comes later.
  for (auto& t : tasks_)
    if (!t->dead && t->wait == WaitKind::Web && t->request && !t->request->done() && time_ >= t->wakeTime - 1e-9)
      t->request->GiveUp("no answer within " + std::to_string(kWebTimeLimitSeconds) + " s");
  ResumeWhere([&](const RoutineTask& t) {
    switch (t.wait) {
      case WaitKind::NextFrame: return t.frame < frame_;
      case WaitKind::Seconds: return time_ >= t.wakeTime - 1e-9;  // sums of frame times drift
      case WaitKind::Web: return t.request && t.request->done();
      default: return false;
    }
  });
}

void Scheduler::ResumeEndOfFrame() {
  ResumeWhere([](const RoutineTask& t) { return t.wait == WaitKind::EndOfFrame; });
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
  RoutineTask& t = TaskOf(h);
  t.wait = WaitKind::Seconds;
  t.wakeTime = CurrentScheduler()->time() + seconds;
}

void WaitForEndOfFrame::await_suspend(Routine::Handle h) const { TaskOf(h).wait = WaitKind::EndOfFrame; }

void WaitForNextFrame::await_suspend(Routine::Handle h) const {
  RoutineTask& t = TaskOf(h);
  t.wait = WaitKind::NextFrame;
  t.frame = CurrentScheduler()->frame();
}

void WaitForFixedStep::await_suspend(Routine::Handle h) const {
  RoutineTask& t = TaskOf(h);
  t.wait = WaitKind::FixedStep;
  t.fixedStep = CurrentScheduler()->fixedSteps();
}

void WaitForRequest::await_suspend(Routine::Handle h) const {
  RoutineTask& t = TaskOf(h);
  t.wait = WaitKind::Web;
  t.wakeTime = CurrentScheduler()->time() + kWebTimeLimitSeconds;
  t.request = request;
}

}  // namespace tovalo
