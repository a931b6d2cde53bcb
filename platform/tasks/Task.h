#pragma once
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/tasks/Coroutine.h"

class Component;

// A resumable task: a coroutine that waits with `co_await WaitSeconds{t}`, `co_await NextFrame{}`
// or on an answer (an Arrival), and is resumed by the Scheduler between frames. Start it with
// Scheduler::Start.
class Task {
public:
    struct promise_type {
        Task get_return_object() { return Task(vco::coroutine_handle<promise_type>::from_promise(*this)); }
        vco::suspend_always initial_suspend() noexcept { return {}; }
        vco::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = vco::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (h_) h_.destroy();
    }
    Handle Release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

private:
    Handle h_;
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(vco::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(vco::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

class Scheduler;

// One answer a task waits for: `co_await arrival` sleeps, never resumed frame after frame, until
// the service that delivers the answer calls Arrive() on the main thread (from its pump); the task
// then goes on in that frame's task step. An answer that came first does not suspend at all. The
// Arrival lives in the waiting task (inside what it awaits), so a task that ended with its owner
// takes its Arrival with it and nothing is woken.
class Arrival {
public:
    Arrival() = default;
    Arrival(const Arrival&) = delete;
    Arrival& operator=(const Arrival&) = delete;
    bool arrived() const { return arrived_; }
    void Arrive();

    bool await_ready() const noexcept { return arrived_; }
    void await_suspend(vco::coroutine_handle<> h);
    void await_resume() const noexcept {}

private:
    Scheduler* scheduler_ = nullptr;
    vco::coroutine_handle<> waiter_;
    bool arrived_ = false;
};

// Runs tasks on the main thread. A task belongs to a component: when the component's object is
// destroyed the task ends without resuming. Waits are measured on the game clock and carry their
// overshoot, so a chain of waits does not drift with the frame rate.
class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    // Runs `task` at once up to its first wait.
    void Start(Component* owner, Task task);
    // The game time of the frame now running; tasks started outside a task count from it.
    void SetTime(double now) { now_ = now; }
    // Resumes every task whose wait is over at game time `now`.
    void Tick(double now);
    size_t Pending() const;
    void CancelAll();
    static Scheduler* Current();

    // Used by the awaiters.
    void Suspend(vco::coroutine_handle<> h, double due);
    // A wait without a time, over when Wake(h) is called.
    void Sleep(vco::coroutine_handle<> h);
    void Wake(vco::coroutine_handle<> h);
    double Base() const { return base_; }
    bool InTask() const { return depth_ > 0; }

private:
    struct Entry {
        vco::coroutine_handle<> h;
        std::weak_ptr<int> life;
        bool owned;
        double due;
        bool frame;           // NextFrame: resume on the next tick whatever the time
        bool asleep = false;  // until woken
        bool Gone() const { return owned && life.expired(); }
    };
    void Resume(const Entry& e, double base);
    std::vector<Entry> waiting_;
    std::vector<Entry> ready_;
    double now_ = 0;
    double base_ = 0;
    int depth_ = 0;
    std::weak_ptr<int> currentLife_;
    bool currentOwned_ = false;
    bool suspended_ = false;
};
