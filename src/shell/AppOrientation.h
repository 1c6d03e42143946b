#pragma once

// The orientations the app allows: portrait, or landscape right only while a lesson's
// movie plays full screen. The application delegate implements it.

#include "core/SharedService.h"

class AppOrientation : public RegisteredService<AppOrientation> {
public:
    // True: portrait; false: landscape right only.
    virtual bool isFull() const = 0;
    virtual void setIsFull(bool full) = 0;
};
