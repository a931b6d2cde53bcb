/*
 * Runs coroutines as cooperative tasks on a game clock. Start runs a task up to its first wait,
 * whose awaiter finds the scheduler through Current and files the handle in the waiting list. Tick
 * takes the due entries out and hands them to Resume. A listed handle belongs to its entry, so
 * code that removes an entry must resume or destroy the coroutine.
 */
#include "platform/tasks/Task.h"

#include <algorithm>

#include "platform/Platform.h"
#include "platform/System.h"
#include "platform/scene/SceneObject.h"

namespace {
Scheduler* g_current = nullptr;
}

void Task::promise_type::unhandled_exception() {
    std::string what = "task failed";
    try {
        // Raises the exception now being handled again, so that its type can be told apart here.
        throw;
    } catch (const std::exception& e) {
        what += std::string(": ") + e.what();
    } catch (...) {
    }
    if (CurrentPlatform().system) CurrentPlatform().system->DebugLog(System::Level::Error, what);
}

void WaitSeconds::await_suspend(vco::coroutine_handle<> h) const {
    Scheduler* s = Scheduler::Current();
    // Counts from Base, not from the frame's time: a 0.5 s wait due at 10.5 but resumed at 10.52
    // makes the next 0.5 s wait due at 11.0, not 11.02.
    s->Suspend(h, s->Base() + seconds);
}

void NextFrame::await_suspend(vco::coroutine_handle<> h) const {
    Scheduler* s = Scheduler::Current();
    s->Suspend(h, -1);
}

void Arrival::Arrive() {
    if (arrived_) return;
    arrived_ = true;
    if (scheduler_ && waiter_) scheduler_->Wake(waiter_);
}

void Arrival::await_suspend(vco::coroutine_handle<> h) {
    scheduler_ = Scheduler::Current();
    waiter_ = h;
    scheduler_->Sleep(h);
}

Scheduler::Scheduler() {
    waiting_.reserve(64);
    ready_.reserve(64);
    if (!g_current) g_current = this;
}

Scheduler::~Scheduler() {
    CancelAll();
    if (g_current == this) g_current = nullptr;
}

Scheduler* Scheduler::Current() { return g_current; }

void Scheduler::CancelAll() {
    for (auto& e : waiting_) e.h.destroy();
    waiting_.clear();
}

size_t Scheduler::Pending() const { return waiting_.size(); }

void Scheduler::Suspend(vco::coroutine_handle<> h, double due) {
    // The owner is the one Resume set for the running task, so it carries over from wait to wait.
    // A negative due means a next-frame wait.
    waiting_.push_back({h, currentLife_, currentOwned_, due < 0 ? now_ : due, due < 0});
    suspended_ = true;
}

void Scheduler::Sleep(vco::coroutine_handle<> h) {
    waiting_.push_back({h, currentLife_, currentOwned_, now_, false, true});
    suspended_ = true;
}

void Scheduler::Wake(vco::coroutine_handle<> h) {
    for (Entry& e : waiting_)
        if (e.asleep && e.h == h) {
            e.asleep = false;
            e.frame = true;  // goes on at the coming tick
            e.due = now_;
            return;
        }
}

void Scheduler::Resume(const Entry& e, double base) {
    // A running task may Start another, which nests this call, so the outer task's state is kept
    // and put back.
    Scheduler* prev = g_current;
    g_current = this;
    double savedBase = base_;
    auto savedLife = currentLife_;
    bool savedOwned = currentOwned_;
    bool savedSuspended = suspended_;
    base_ = base;
    currentLife_ = e.life;
    currentOwned_ = e.owned;
    // Suspend and Sleep set this. If it is still false after the resume, no entry holds the handle
    // and the frame must be destroyed here.
    suspended_ = false;
    ++depth_;
    auto h = e.h;
    h.resume();
    --depth_;
    if (!suspended_) h.destroy();  // ran to its end (or threw, already logged)
    suspended_ = savedSuspended;
    currentLife_ = savedLife;
    currentOwned_ = savedOwned;
    base_ = savedBase;
    g_current = prev;
}

void Scheduler::Start(Component* owner, Task task) {
    auto h = task.Release();
    if (!h) return;
    Entry e{h, {}, false, 0, false};
    if (owner && owner->object()) {
        if (owner->object()->destroyRequested()) {
            h.destroy();
            return;
        }
        e.life = owner->object()->life();
        e.owned = true;
    }
    // A task started from inside another continues that one's timeline.
    double base = depth_ > 0 ? base_ : now_;
    e.due = base;
    Resume(e, base);
}

void Scheduler::Tick(double now) {
    now_ = now;
    // Take the due entries out first, keeping their order: resumed tasks may add new waits.
    ready_.clear();
    size_t keep = 0;
    for (size_t i = 0; i < waiting_.size(); ++i) {
        Entry& e = waiting_[i];
        if (e.Gone()) {
            e.h.destroy();
        } else if (!e.asleep && (e.frame || e.due <= now + 1e-9)) {
            ready_.push_back(e);
        } else {
            // Closes the gaps in place, so the entries that stay keep their order.
            if (keep != i) waiting_[keep] = std::move(e);
            ++keep;
        }
    }
    waiting_.resize(keep);
    // Due order, stable, in place: a library stable sort would take a buffer from the heap.
    for (size_t i = 1; i < ready_.size(); ++i)
        for (size_t j = i; j > 0 && ready_[j].due < ready_[j - 1].due; --j) std::swap(ready_[j], ready_[j - 1]);
    for (size_t i = 0; i < ready_.size(); ++i) {
        const Entry& e = ready_[i];
        // Checked again because a task resumed earlier in this loop may have ended this one's
        // owner.
        if (e.Gone()) {
            auto h = e.h;  // older libraries mark destroy() non-const
            h.destroy();
            continue;
        }
        // Waits filed during this loop go to waiting_, so even one already due stays there until
        // the next Tick.
        Resume(e, e.frame ? now : e.due);
    }
    ready_.clear();
}
