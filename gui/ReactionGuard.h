#pragma once

#include <QString>
#include <functional>

class QWidget;

// The one guard every user event passes through: runs the reaction, and when it fails shows
// the central error report (title: the product name "Korvane", error icon, one OK button). No
// exception leaves the guard, so none crosses a Qt signal/slot frame.
void runGuarded(QWidget* parent, const std::function<void()>& reaction);

// Shows the central error report for a message.
void showErrorReport(QWidget* parent, const QString& message);

// The title of the program's message boxes: the product name "Korvane", whatever the executable
// is called.
QString applicationTitle();
