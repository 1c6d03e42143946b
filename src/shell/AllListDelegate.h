#pragma once

#include "platform/Values.h"

// What a picking screen hands back to the screen that opened it, once, as it leaves: the
// chosen records in the order they were chosen (possibly empty, possibly what the opener
// handed in) and, for pickers that also choose roles, the chosen roles (null otherwise).
// The opener decides what changed. Every picker answers through it: the homework
// chooser, the recipients picker of a new homework, the notice receiver pickers (the
// administrator's and the member picker's notice mode) and the mention picker (a list of
// the one entry tapped).
class AllListDelegate {
public:
    virtual ~AllListDelegate() = default;
    // returnList:roleList:
    virtual void returnList(const platform::Json& list, const platform::Json& roleList) = 0;
};
