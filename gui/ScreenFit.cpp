#include "gui/ScreenFit.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace ScreenFit {

namespace {

// The frame the window manager puts around the window, as the window system reports it now
// (the widget's own copy of it is refreshed only when the window moves or is resized, so it can
// lag behind a frame reported after the last move); estimated as a title bar before.
Frame frameOf(const QWidget* window) {
    if (window->isVisible()) {
        if (const QWindow* handle = window->windowHandle()) {
            const QMargins margins = handle->frameMargins();
            if (!margins.isNull())
                return {margins, true};
        }
    }
    return {{0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0}, false};
}

// The client area of the window on the screen, as the window system reports it now.
QRect clientOf(const QWidget* window) {
    if (window->isVisible())
        if (const QWindow* handle = window->windowHandle())
            return handle->geometry();
    return window->geometry();
}

QRect available(const QWidget* window) {
    const QScreen* screen = window->screen();
    return screen ? screen->availableGeometry() : QRect();
}

bool isMaximised(const QWidget* window) {
    return window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

class Fitter;

// The window manager tells of a frame, a move or a new work area through the window system's
// own events, some of which (a frame's extents reported after the window was placed) reach the
// widgets as no event at all: every fitted window looks at its frame again after such an event.
class WindowSystemWatch : public QAbstractNativeEventFilter {
public:
    static void add(Fitter* fitter) {
        static WindowSystemWatch watch;
        static QPointer<QCoreApplication> watched;
        if (QCoreApplication* application = QCoreApplication::instance();
            application && watched != application) {
            watched = application;
            application->installNativeEventFilter(&watch);
        }
        fitters().append(fitter);
    }
    static void remove(Fitter* fitter) { fitters().removeAll(fitter); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override;

private:
    static QList<Fitter*>& fitters() {
        static QList<Fitter*> list;
        return list;
    }
};

class Fitter : public QObject {
public:
    Fitter(QWidget* window, QSize design, Sizing sizing)
        : QObject(window), m_window(window), m_design(design), m_sizing(sizing) {
        m_settled.setSingleShot(true);
        m_settled.setInterval(kSettleWait);
        connect(&m_settled, &QTimer::timeout, this, [this] { apply(Request::Again); });
        window->installEventFilter(this);
        WindowSystemWatch::add(this);
        apply();
    }
    ~Fitter() override { WindowSystemWatch::remove(this); }

    // How the bounds are asked for: through the widget, which asks the window system only for
    // what differs from the bounds it believes it has, or again through the window system
    // itself, for bounds asked for while the window manager was not answering, which it can
    // have lost while the widget believes them granted.
    enum class Request { Changes, Again };

    void apply(Request request = Request::Changes) {
        if (!m_window)
            return;
        const Frame frame = frameOf(m_window);
        const QRect area = available(m_window);
        if (!isMaximised(m_window)) {
            m_frame = frame;
            m_area = area;
        }
        const QSize space = roomIn(area, frame);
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
        if (isMaximised(m_window))
            return;
        // A window still at the size given here follows the room; one the user or the settings
        // sized keeps its size, bounded by the room.
        if (m_window->size() == m_given || m_given.isEmpty())
            m_window->resize(m_sizing == Sizing::Free ? size : m_window->size().boundedTo(space));
        else if (m_window->width() > space.width() || m_window->height() > space.height())
            m_window->resize(m_window->size().boundedTo(space));
        m_given = m_window->size();
        keepInside(request);
    }

    // Called after any event of the window system; the look itself waits until the window
    // system's event has been taken into account.
    void scheduleCheck() {
        if (m_checkPending || !m_window || !m_window->isVisible())
            return;
        m_checkPending = true;
        QMetaObject::invokeMethod(this, &Fitter::check, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window)
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::Show:
            watchScreen();
            m_framedOnce = false;
            apply();
            break;
        case QEvent::Hide:
            m_settled.stop();
            break;
        case QEvent::WindowStateChange:
            // Back from maximised, the window manager gives the window its normal bounds again,
            // and it may report the normal frame before those bounds: the window is left alone
            // until they have come.
            if ((static_cast<QWindowStateChangeEvent*>(event)->oldState() &
                 (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
                !isMaximised(m_window))
                m_restoredFrom = clientOf(m_window).size();
            scheduleCheck();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ScreenChangeInternal:
            scheduleCheck();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A window manager reports its frame a moment after the window appears, and a busy one
    // (starting with the session, loading its theme, or on a loaded machine) takes seconds, at
    // no set time: whenever the frame or the work area differs from the one the window was last
    // fitted to, the window is fitted again. While the window manager settles after framing the
    // window (it may report its frame's parts one after the other) the window is also fitted
    // again whenever its frame leaves the work area, and once more at the end. Afterwards a
    // window the user moves across an edge stays where the user put it.
    void check() {
        m_checkPending = false;
        if (!m_window || !m_window->isVisible())
            return;
        if (isMaximised(m_window))
            return;
        const Frame frame = frameOf(m_window);
        const QRect area = available(m_window);
        if (m_restoredFrom.isValid()) {
            if (clientOf(m_window).size() == m_restoredFrom)
                return;
            m_restoredFrom = QSize();
            m_frame = frame;
            m_area = area;
        }
        if (frame.measured && !m_framedOnce) {
            m_framedOnce = true;
            m_settled.start();
            apply(Request::Again);
        } else if (frame.margins != m_frame.margins || frame.measured != m_frame.measured || area != m_area) {
            apply();
        } else if (m_settled.isActive() && !area.contains(clientOf(m_window).marginsAdded(frame.margins))) {
            apply();
        }
    }

    // Follows the work area of the screen the window is on.
    void watchScreen() {
        QWindow* handle = m_window->windowHandle();
        if (!handle)
            return;
        if (!m_screenWatched) {
            m_screenWatched = true;
            connect(handle, &QWindow::screenChanged, this, [this] {
                watchScreen();
                scheduleCheck();
            });
        }
        disconnect(m_areaWatch);
        if (QScreen* screen = handle->screen())
            m_areaWatch = connect(screen, &QScreen::availableGeometryChanged, this, &Fitter::scheduleCheck);
    }

    // Moves the window so that its frame lies inside the available geometry; a window that
    // already lies inside stays where it is.
    void keepInside(Request request) {
        const QRect area = available(m_window);
        if (area.isEmpty())
            return;
        const QRect client = clientOf(m_window);
        const QRect wanted(keptInside(QRect(client.topLeft(), m_window->size()), frameOf(m_window), area),
                           m_window->size());
        QWindow* handle = m_window->isVisible() ? m_window->windowHandle() : nullptr;
        if (handle && request == Request::Again) {
            if (handle->geometry() != wanted)
                handle->setGeometry(wanted);
        } else if (wanted.topLeft() != client.topLeft()) {
            m_window->setGeometry(wanted);
        }
    }

    QPointer<QWidget> m_window;
    QSize m_design;
    Sizing m_sizing;
    QSize m_given;        // the size set here last
    Frame m_frame;        // the frame the window was last fitted to
    QRect m_area;         // the work area the window was last fitted to
    QSize m_restoredFrom; // the maximised size, until the normal bounds have come back
    QTimer m_settled;     // once the window manager has framed the window
    QMetaObject::Connection m_areaWatch;
    bool m_framedOnce = false;
    bool m_screenWatched = false;
    bool m_checkPending = false;
    static constexpr int kSettleWait = 3000;
};

bool WindowSystemWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    // The event's kind is its first byte, the high bit telling a sent event apart.
    constexpr quint8 kMapNotify = 19, kReparentNotify = 21, kConfigureNotify = 22, kPropertyNotify = 28;
    const quint8 kind = *static_cast<const quint8*>(message) & 0x7f;
    if (kind == kMapNotify || kind == kReparentNotify || kind == kConfigureNotify || kind == kPropertyNotify)
        for (Fitter* fitter : fitters())
            fitter->scheduleCheck();
    return false;
}

} // namespace

QSize roomIn(const QRect& area, const Frame& frame) {
    if (area.isEmpty())
        return {};
    return area.size().shrunkBy(frame.margins).expandedTo(QSize(1, 1));
}

QPoint keptInside(const QRect& client, const Frame& frame, const QRect& area) {
    const QRect outer = client.marginsAdded(frame.margins);
    QPoint shift;
    if (outer.right() > area.right())
        shift.rx() = area.right() - outer.right();
    if (outer.left() + shift.x() < area.left())
        shift.rx() = area.left() - outer.left();
    if (outer.bottom() > area.bottom())
        shift.ry() = area.bottom() - outer.bottom();
    if (outer.top() + shift.y() < area.top())
        shift.ry() = area.top() - outer.top();
    return client.topLeft() + shift;
}

QSize room(const QWidget* window) {
    return roomIn(available(window), frameOf(window));
}

void fit(QWidget* window, QSize design, Sizing sizing) {
    new Fitter(window, design, sizing);
}

} // namespace ScreenFit
