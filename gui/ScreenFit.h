#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// Keeps a top-level window on the screen it opens on. The window opens at its design size when
// that fits the screen's available geometry (panels excluded) together with the window
// manager's frame; otherwise at the size that fits, its minimum or fixed size giving way, its
// content left to scroll. The frame is measured again whenever the window system tells of it,
// as a window manager adds it only after the window appears, at no set time, and the window is
// fitted again to a new frame or a new available geometry; a frame that crosses an edge of the
// available geometry is moved back inside it.
namespace ScreenFit {

enum class Sizing {
    Minimum, // the design size is the least size, unless the screen is smaller
    Fixed,   // the design size is the only size, unless the screen is smaller
    Free     // the design size is the opening size; the user resizes and maximises at will
};

// The frame the window manager puts around a window: measured once the window manager has
// reported it, estimated as a title bar before.
struct Frame {
    QMargins margins;
    bool measured = false;
};

// The largest client size whose frame fits `area`.
QSize roomIn(const QRect& area, const Frame& frame);

// Where a top-level window whose client area is `client` goes (its client area's new top-left
// corner) so that its frame lies inside `area`; a window already inside stays where it is.
QPoint keptInside(const QRect& client, const Frame& frame, const QRect& area);

// The largest client size whose frame fits the available geometry of the window's screen.
QSize room(const QWidget* window);

// Sizes the window from its design size now and again at each opening.
void fit(QWidget* window, QSize design, Sizing sizing);

} // namespace ScreenFit
