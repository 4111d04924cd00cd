#pragma once

#include <QPagedPaintDevice>
#include <QPainter>
#include <functional>

// Every print of the program goes through these, so that a device that cannot begin, turn a page
// or end a document gives the same message whatever is printed.

// Begins the document on `device`, lets `draw` paint its pages, and ends the document whatever
// happens. Throws Failure when the device cannot begin or end it; a failure thrown by `draw`
// goes on after the document was ended.
void paintDeviceJob(QPagedPaintDevice& device, const std::function<void(QPainter&)>& draw);

// Starts the next page, or throws Failure.
void startNextPage(QPagedPaintDevice& device);
