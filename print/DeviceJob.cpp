#include "print/DeviceJob.h"

#include "base/Failure.h"

void paintDeviceJob(QPagedPaintDevice& device, const std::function<void(QPainter&)>& draw) {
    QPainter painter;
    if (!painter.begin(&device))
        throw Failure(QStringLiteral("L'impression n'a pas pu commencer : l'imprimante ou le fichier de "
                                     "sortie n'est pas disponible"));
    try {
        // Whatever an earlier print set, this one starts from the page's own coordinates.
        painter.resetTransform();
        painter.setClipping(false);
        draw(painter);
    } catch (...) {
        painter.end();
        throw;
    }
    if (!painter.end())
        throw Failure(QStringLiteral("L'impression n'a pas pu être terminée : le document n'a pas été "
                                     "transmis à l'imprimante"));
}

void startNextPage(QPagedPaintDevice& device) {
    if (!device.newPage())
        throw Failure(QStringLiteral("L'impression n'a pas pu passer à la page suivante"));
}
