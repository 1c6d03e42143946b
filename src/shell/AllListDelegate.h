#pragma once

#include "core/ListChoice.h"

// What a picking screen hands back to the screen that opened it, once, as it leaves. The
// opener decides what changed. Every picker answers through it: the homework chooser, the
// recipients picker of a new homework, the notice receiver pickers (the administrator's and
// the member picker's notice mode) and the mention picker (a choice of the one entry
// tapped).
class AllListDelegate {
public:
    virtual ~AllListDelegate() = default;
    // returnList:roleList:
    virtual void returnList(const ListChoice& choice) = 0;
};
