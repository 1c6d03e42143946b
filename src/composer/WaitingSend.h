#pragma once

// A send that found its pictures or its voice take not ready: it waits, and goes once when
// everything it needs is ready. Every report that may end the wait (a picture read or
// removed, a conversion ended) asks resume(); only a send that was asked for and waits
// goes, and only the first report that finds everything ready sends it.

#include <functional>

class WaitingSend {
public:
    bool waiting() const { return waiting_; }
    // The send was asked for and cannot go yet.
    void wait() { waiting_ = true; }
    // The send went, or was given up.
    void cancel() { waiting_ = false; }
    // A waiting send goes when `ready`: the wait ends first, so reports that come while it
    // runs change nothing.
    void resume(bool ready, const std::function<void()>& send) {
        if (!waiting_ || !ready) return;
        waiting_ = false;
        send();
    }

private:
    bool waiting_ = false;
};
