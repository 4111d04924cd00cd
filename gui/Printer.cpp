#include "gui/Printer.h"

#include "gui/Dialogs.h"
#include "print/ImagePrinting.h"
#include "print/TablePrintout.h"

#include <QPrintEngine>
#include <QPrinter>

namespace {

// The CUPS print engine takes its job options, as a list name, value, name, value..., through
// this engine property (the value of Qt's PPK_CupsOptions). Other print engines ignore it.
const auto kCupsJobOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

void setOption(QStringList& options, const QString& name, const QString& value) {
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
        if (options.at(i) == name) {
            options[i + 1] = value;
            return;
        }
    options << name << value;
}

} // namespace

ProgramPrinter::ProgramPrinter() = default;
ProgramPrinter::~ProgramPrinter() = default;

QPrinter& ProgramPrinter::printer() {
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

QStringList ProgramPrinter::withoutScaling(QStringList options) {
    if (options.size() % 2 != 0)
        options.append(QString());
    setOption(options, QStringLiteral("print-scaling"), QStringLiteral("none"));
    setOption(options, QStringLiteral("fit-to-page"), QStringLiteral("false"));
    return options;
}

void ProgramPrinter::prepareJob() {
    QPrintEngine* engine = printer().printEngine();
    if (!engine)
        return;
    engine->setProperty(kCupsJobOptions, withoutScaling(engine->property(kCupsJobOptions).toStringList()));
}

bool PrintImageAtScale(QWidget* parent, ProgramPrinter& printer, const QImage& picture, double factor) {
    QPrinter& device = printer.printer();
    if (!dialogs().printerSetup(parent, device))
        return false;
    checkPrintable(picture.size(), factor);
    const QRect target = scaledTargetRect(picture.size(), factor);
    if (!fitsPrintableArea(target, device) &&
        !dialogs().question(parent, QStringLiteral("Impression"), oversizeQuestion(target, device)))
        return true;
    printer.prepareJob();
    printImageAtScale(device, picture, factor);
    return true;
}

void printTableLines(QWidget* parent, ProgramPrinter& printer, const QStringList& lines) {
    QPrinter& device = printer.printer();
    if (!dialogs().printDialog(parent, device))
        return;
    printer.prepareJob();
    PrintTableData(device, lines);
}
