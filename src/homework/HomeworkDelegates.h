#pragma once

// The reports the homework screens send to the screens that open them.

#include "core/Records.h"

#include <string>
#include <vector>

// Told by the details screen (the homework list and the course notification centre). A star
// taken there reaches them as the homework store's change.
class MVTNHWDetailsViewDelegate {
public:
    virtual ~MVTNHWDetailsViewDelegate() = default;
    // The opened homework has been read (at most once, when its content reply came).
    virtual void didReadHomework() = 0;
    // The homework no longer exists; sent as the details screen closes.
    virtual void reloadNewHomeworkData() = 0;
};

// Told by the teacher filter.
class MVTNHWSelectViewDelegate {
public:
    virtual ~MVTNHWSelectViewDelegate() = default;
    // The chosen teachers in the service's order; none for no filter.
    virtual void whichTeacherDidSelectWith(const std::vector<Person>& teachers) = 0;
};

