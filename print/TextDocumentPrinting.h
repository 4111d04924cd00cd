#pragma once

class QPagedPaintDevice;
class QTextDocument;

// Prints the whole document on the device, as a rich-text view prints: laid out at the device's
// resolution over its pages within margins of 2 cm, on as many pages as it needs, each page
// numbered at its foot. Throws Failure when the print cannot begin (no printer, an output file
// that cannot be written), move to a new page or end; a print that was begun is always ended.
void printTextDocument(QPagedPaintDevice& device, const QTextDocument& document);
