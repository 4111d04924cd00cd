#include "gui/ReactionGuard.h"

#include "base/Failure.h"
#include "gui/Dialogs.h"

#include <new>

QString applicationTitle() {
    return QStringLiteral("Korvane");
}

void showErrorReport(QWidget* parent, const QString& message) {
    dialogs().errorBox(parent, applicationTitle(), errorReportText(message));
}

void runGuarded(QWidget* parent, const std::function<void()>& reaction) {
    try {
        reaction();
    } catch (const Failure& failure) {
        showErrorReport(parent, failure.message());
    } catch (const std::bad_alloc&) {
        showErrorReport(parent, QStringLiteral("Mémoire insuffisante"));
    } catch (const std::exception& e) {
        showErrorReport(parent, QString::fromLocal8Bit(e.what()));
    }
}
