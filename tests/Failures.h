#pragma once

// The message of the program's failure an action throws, for tests that compare messages.
#include "base/Failure.h"

#include <QString>
#include <functional>

// The message of the Failure that `action` throws; empty when it throws none.
inline QString failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.message();
    }
    return QString();
}
