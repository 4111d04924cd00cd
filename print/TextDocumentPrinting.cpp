#include "print/TextDocumentPrinting.h"

#include "print/DeviceJob.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>
#include <memory>

namespace {

constexpr double kDocumentDpi = 96.0;            // the unit of the document's own lengths
constexpr double kMargin = 2 / 2.54 * kDocumentDpi; // 2 cm

} // namespace

void printTextDocument(QPagedPaintDevice& device, const QTextDocument& document) {
    paintDeviceJob(device, [&](QPainter& painter) {
        // A copy laid out for the device, the page body inside the margins.
        const std::unique_ptr<QTextDocument> copy(document.clone());
        QAbstractTextDocumentLayout* layout = copy->documentLayout();
        layout->setPaintDevice(&device);
        QTextFrameFormat frame = copy->rootFrame()->frameFormat();
        frame.setMargin(kMargin);
        copy->rootFrame()->setFrameFormat(frame);
        const QSizeF page(device.width(), device.height());
        copy->setPageSize(page);

        // The page number stands right-aligned just below the bottom margin.
        const double toDevice = device.logicalDpiY() / kDocumentDpi;
        const QPointF numberAt(page.width() - kMargin * toDevice,
                               page.height() - kMargin * toDevice +
                                   QFontMetricsF(copy->defaultFont(), &device).ascent() + 5 * toDevice);

        const int pages = copy->pageCount();
        for (int index = 0; index < pages; ++index) {
            if (index > 0)
                startNextPage(device);
            const QRectF view(0, index * page.height(), page.width(), page.height());
            painter.save();
            painter.translate(0, -view.top());
            painter.setClipRect(view);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = view;
            // Black text on paper, whatever the screen's colours.
            context.palette.setColor(QPalette::Text, Qt::black);
            layout->draw(&painter, context);
            painter.setClipping(false);
            painter.setFont(copy->defaultFont());
            const QString number = QString::number(index + 1);
            painter.drawText(QPointF(qRound(numberAt.x() - painter.fontMetrics().horizontalAdvance(number)),
                                     qRound(numberAt.y() + view.top())),
                             number);
            painter.restore();
        }
    });
}
