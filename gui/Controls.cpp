#include "gui/Controls.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

ColourSwatch::ColourSwatch(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setFixedSize(40, 18);
}

void ColourSwatch::setColour(ColourValue colour) {
    if (m_colour == colour)
        return;
    m_colour = colour;
    update();
}

void ColourSwatch::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(m_colour));
    painter.end();
    QFrame::paintEvent(event);
}

StaticText::StaticText(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setMinimumWidth(32);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

UpDown::UpDown(int minimum, int maximum, QWidget* parent)
    : QWidget(parent), m_minimum(minimum), m_maximum(maximum), m_position(minimum) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(this);
    m_down = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    m_up->setAccessibleName(QStringLiteral("Augmenter"));
    m_down->setAccessibleName(QStringLiteral("Diminuer"));
    for (QToolButton* b : {m_up, m_down}) {
        b->setFixedSize(17, 12);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        layout->addWidget(b);
    }
    setFocusPolicy(Qt::TabFocus);
    // The two buttons stay together however tall the row around them is.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_up, &QToolButton::clicked, this, [this] { step(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDown::setPosition(int position) {
    m_position = std::clamp(position, m_minimum, m_maximum);
}

void UpDown::step(int delta) {
    const int next = std::clamp(m_position + delta, m_minimum, m_maximum);
    if (next == m_position)
        return;
    m_position = next;
    emit stepped();
}

void UpDown::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up)
        step(+1);
    else if (event->key() == Qt::Key_Down)
        step(-1);
    else
        QWidget::keyPressEvent(event);
}

StripImage::StripImage(QWidget* parent) : QWidget(parent) {
    setFixedWidth(kStripImageWidth);
    setFixedHeight(0);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void StripImage::setPicture(QImage picture) {
    m_picture = std::move(picture);
    update();
}

void StripImage::clearPicture() {
    if (m_picture.isNull())
        return;
    m_picture = QImage();
    update();
}

void StripImage::setImageHeight(int height) {
    m_height = height;
    setFixedHeight(std::max(0, height));
}

QSize StripImage::sizeHint() const {
    return QSize(kStripImageWidth, std::max(0, m_height));
}

void StripImage::paintEvent(QPaintEvent*) {
    if (!m_picture.isNull()) {
        QPainter painter(this);
        painter.drawImage(0, 0, m_picture);
    }
    emit painted();
}
