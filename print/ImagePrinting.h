#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

// Printing a picture at a scale: each picture pixel covers `factor` device pixels of the page,
// the picture's top-left corner on the top-left corner of the printable area, on one page.
// Every function works on any paged device (a printer, a PDF writer), in that device's pixels.

// A printer's scale along each axis of the paper, in device pixels per picture pixel: across its
// feed (the short side of an A4 sheet; a portrait page's rows) and along it (a landscape page's
// rows). A printer whose paper motion and print head do not agree prints a little longer along
// one axis than along the other; one value serves both axes when only one was measured.
struct PaperScale {
    double across = 0.0;
    double along = 0.0;
    PaperScale() = default;
    PaperScale(double both) : across(both), along(both) {} // one value for both axes
    PaperScale(double acrossFeed, double alongFeed) : across(acrossFeed), along(alongFeed) {}
    // The scale of a picture whose rows run across the feed (portrait) or along it (landscape).
    double forRows(bool landscape) const { return landscape ? along : across; }
    // How much longer along the feed than across, as a share (0.01 for 1 %); 0 when either is not
    // a positive number.
    double difference() const;
    bool operator==(const PaperScale&) const = default;
};

// Beyond this share the two axes of a printer count as different, and the landscape question
// says which one a print uses.
constexpr double kAxesDifferBeyond = 0.002;

// Whether the page of this device (a printer or a PDF writer) is turned to landscape: the
// picture's rows then run along the paper's feed. False for any other device.
bool pageIsLandscape(const QPaintDevice* device);

// (0, 0, Round(w × factor), Round(h × factor)) for a picture of w × h pixels: each product is
// formed at extended precision and rounded to the nearest integer, halves to the even one.
// Throws Failure when a side would not fit a device coordinate.
QRect scaledTargetRect(QSize picture, double factor);

// Refuses what must not be printed, before anything is sent: a factor that is 0, negative or
// not a number (no calibration yet), or an empty picture (nothing drawn since the last change).
// Throws Failure with the message telling the user what to do.
void checkPrintable(QSize picture, double factor);

// Refuses an empty picture (nothing drawn since the last change) with the message telling the
// user what to do; said before any dialog opens.
void checkSomethingToPrint(QSize picture);

// True when the target rectangle lies inside the device's printable area.
bool fitsPrintableArea(QRect target, QPagedPaintDevice& device);

// True when the device's page is in portrait and the target rectangle, too large for it, would
// lie inside the printable area of the same paper turned to landscape (same margins, same
// resolution).
bool fitsLandscapeInstead(QRect target, QPagedPaintDevice& device);

// The question asked when the picture fits only in landscape: both sizes, and the three answers
// of landscapeAnswers(), landscape first.
// `scale` is the printer's: when its two axes differ by more than kAxesDifferBeyond, the question
// also says which one the landscape print uses.
QString landscapeQuestion(QRect target, QPagedPaintDevice& device, const PaperScale& scale = PaperScale());
QStringList landscapeAnswers();

// The question asked before printing a picture larger than the printable area: both sizes in
// millimetres at the device's resolution. The picture is never reduced; what falls outside the
// page is lost.
QString oversizeQuestion(QRect target, QPagedPaintDevice& device);

// One page holding the picture stretched into scaledTargetRect(picture.size(), factor), each
// picture pixel drawn as a block of device pixels (nearest pixel, no smoothing). Refuses as
// checkPrintable does. The document is ended in every case; a failure while drawing or
// sending is rethrown after the end.
void printImageOnDevice(QPagedPaintDevice& device, const QImage& picture, double factor);

// The same page drawn by a callback in place of a picture. The painter it receives is clipped to
// the target rectangle and scaled so that the picture's coordinates (0, 0)–(w, h) cover exactly
// that rectangle, the same mapping a stretched picture gets; `factor` is passed along so that a
// drawing can size what must stay in device pixels.
void printSceneOnDevice(QPagedPaintDevice& device, QSize picture, double factor,
                        const std::function<void(QPainter&, double factor)>& draw);

// What a printed strip's page says besides the strip: one line naming it, and a 100 mm check
// scale drawn at the print's scale, so that two scopes' strips are told apart and a wrong scale
// is seen before the strip is cut.
struct PageLabels {
    QString caption;         // empty for none
    double millimetre = 0.0; // picture pixels per millimetre on paper; 0 or less for no scale
};

// printSceneOnDevice with the labels under the picture, at the same scale. They never move
// the picture and never leave the printable area: what does not fit below it (the scale, then
// the caption) is left out. Returns which of them were printed.
struct PrintedLabels {
    bool scale = false;
    bool caption = false;
};
PrintedLabels printLabelledSceneOnDevice(QPagedPaintDevice& device, QSize picture, double factor,
                                         const std::function<void(QPainter&, double factor)>& draw,
                                         const PageLabels& labels);
