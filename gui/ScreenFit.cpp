#include "gui/ScreenFit.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>

namespace ScreenFit {

namespace {

// The frame the window manager puts around the window: measured once the window is shown,
// estimated as a title bar before.
Frame frameOf(const QWidget* window) {
    if (window->isVisible()) {
        const QRect frame = window->frameGeometry();
        const QRect inner = window->geometry();
        if (frame != inner)
            return {{inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                     frame.bottom() - inner.bottom()},
                    true};
    }
    return {{0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0}, false};
}

QRect available(const QWidget* window) {
    const QScreen* screen = window->screen();
    return screen ? screen->availableGeometry() : QRect();
}

class Fitter : public QObject {
public:
    Fitter(QWidget* window, QSize design, Sizing sizing)
        : QObject(window), m_window(window), m_design(design), m_sizing(sizing) {
        m_watch.setInterval(100);
        connect(&m_watch, &QTimer::timeout, this, &Fitter::watchFrame);
        window->installEventFilter(this);
        apply();
    }

    void apply() {
        if (!m_window)
            return;
        const QSize space = room(m_window);
        if (space.isEmpty())
            return;
        const QSize size = m_design.boundedTo(space);
        switch (m_sizing) {
        case Sizing::Minimum:
            m_window->setMinimumSize(size);
            break;
        case Sizing::Fixed:
            m_window->setFixedSize(size);
            break;
        case Sizing::Free:
            m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            break;
        }
        // A maximised window has the bounds the window manager gave it.
        if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            return;
        // A window still at the size given here follows the room; one the user or the settings
        // sized keeps its size, bounded by the room.
        if (m_window->size() == m_given || m_given.isEmpty())
            m_window->resize(m_sizing == Sizing::Free ? size : m_window->size().boundedTo(space));
        else if (m_window->width() > space.width() || m_window->height() > space.height())
            m_window->resize(m_window->size().boundedTo(space));
        m_given = m_window->size();
        keepInside();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Show) {
            apply();
            m_shown.start();
            m_framed.invalidate();
            m_watch.start();
        } else if (watched == m_window && event->type() == QEvent::Hide) {
            m_watch.stop();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A window manager reports its frame a moment after the window appears, and a busy one
    // (starting with the session, or loading its theme) takes seconds: once the frame is known
    // the window is fitted to it; while the window manager settles (it may report its frame's
    // parts one after the other) the window is fitted again whenever its frame leaves the work
    // area, and once more at the end.
    void watchFrame() {
        if (!m_window || !m_window->isVisible()) {
            m_watch.stop();
            return;
        }
        if (!m_framed.isValid()) {
            if (frameOf(m_window).measured) {
                m_framed.start();
                apply();
            } else if (m_shown.hasExpired(kFrameWait)) {
                m_watch.stop(); // a window manager that draws no frame
            }
        } else if (m_framed.hasExpired(kSettleWait)) {
            m_watch.stop();
            apply();
        } else if (!(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
                   !available(m_window).contains(m_window->frameGeometry())) {
            apply();
        }
    }

    // Moves the window so that its frame lies inside the available geometry; a window that
    // already lies inside stays where it is.
    void keepInside() {
        const QRect area = available(m_window);
        if (area.isEmpty())
            return;
        const QPoint position = keptInside(m_window->pos(), m_window->size(), frameOf(m_window), area);
        if (position != m_window->pos())
            m_window->move(position);
    }

    QPointer<QWidget> m_window;
    QSize m_design;
    Sizing m_sizing;
    QSize m_given;  // the size set here last
    QTimer m_watch; // until the frame is known, after each opening
    QElapsedTimer m_shown;
    QElapsedTimer m_framed;
    static constexpr int kFrameWait = 10000;
    static constexpr int kSettleWait = 3000;
};

} // namespace

QSize roomIn(const QRect& area, const Frame& frame) {
    if (area.isEmpty())
        return {};
    return area.size().shrunkBy(frame.margins).expandedTo(QSize(1, 1));
}

QPoint keptInside(QPoint position, QSize size, const Frame& frame, const QRect& area) {
    // A top-level window's position is its frame's. Until the window manager has framed the
    // window, though, X11 puts the client itself at that position and the title bar above it.
    const QRect outer = frame.measured ? QRect(position, size.grownBy(frame.margins))
                                       : QRect(position, size).marginsAdded(frame.margins);
    QPoint shift;
    if (outer.right() > area.right())
        shift.rx() = area.right() - outer.right();
    if (outer.left() + shift.x() < area.left())
        shift.rx() = area.left() - outer.left();
    if (outer.bottom() > area.bottom())
        shift.ry() = area.bottom() - outer.bottom();
    if (outer.top() + shift.y() < area.top())
        shift.ry() = area.top() - outer.top();
    return position + shift;
}

QSize room(const QWidget* window) {
    return roomIn(available(window), frameOf(window));
}

void fit(QWidget* window, QSize design, Sizing sizing) {
    new Fitter(window, design, sizing);
}

} // namespace ScreenFit
