#include "gui/ScreenFit.h"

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
QMargins frameOf(const QWidget* window) {
    if (window->isVisible()) {
        const QRect frame = window->frameGeometry();
        const QRect inner = window->geometry();
        if (frame != inner)
            return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom()};
    }
    return {0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0};
}

QRect available(const QWidget* window) {
    const QScreen* screen = window->screen();
    return screen ? screen->availableGeometry() : QRect();
}

class Fitter : public QObject {
public:
    Fitter(QWidget* window, QSize design, Sizing sizing)
        : QObject(window), m_window(window), m_design(design), m_sizing(sizing) {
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
            // A window manager reports its frame a moment after the window appears.
            QTimer::singleShot(250, this, [this] { apply(); });
            QTimer::singleShot(1000, this, [this] { apply(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Moves the window so that its frame lies inside the available geometry; a window that
    // already lies inside stays where it is.
    void keepInside() {
        const QRect area = available(m_window);
        const QMargins frame = frameOf(m_window);
        // A top-level window's position is its frame's.
        const QRect outer(m_window->pos(), m_window->size().grownBy(frame));
        QPoint shift;
        if (outer.right() > area.right())
            shift.rx() = area.right() - outer.right();
        if (outer.left() + shift.x() < area.left())
            shift.rx() = area.left() - outer.left();
        if (outer.bottom() > area.bottom())
            shift.ry() = area.bottom() - outer.bottom();
        if (outer.top() + shift.y() < area.top())
            shift.ry() = area.top() - outer.top();
        if (!shift.isNull())
            m_window->move(m_window->pos() + shift);
    }

    QPointer<QWidget> m_window;
    QSize m_design;
    Sizing m_sizing;
    QSize m_given; // the size set here last
};

} // namespace

QSize room(const QWidget* window) {
    const QRect area = available(window);
    if (area.isEmpty())
        return {};
    const QMargins frame = frameOf(window);
    return area.size().shrunkBy(frame).expandedTo(QSize(1, 1));
}

void fit(QWidget* window, QSize design, Sizing sizing) {
    new Fitter(window, design, sizing);
}

} // namespace ScreenFit
