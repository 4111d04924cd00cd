#!/usr/bin/env bash
# Checks the rules of the code's layout that a machine can check, prints what breaks them and
# fails when anything does:
# - a core file (any source outside gui/ and app/mainwindow/ whose name does not start with
#   "Tfrm", the program entry and the print workflow's window-level files aside) includes no
#   window header and nothing from QtWidgets or QtPrintSupport;
# - no file of ballistics/, document/, render/, print/, help/ or base/ includes a main-window header, and the
#   main window's files are all in app/mainwindow/;
# - no source file is longer than 900 lines;
# - no two function names differ only in case (scripts/check-names.py).
set -euo pipefail
cd "$(dirname "$0")/.."

widgets='QWidget|QMainWindow|QDialog|QLabel|QLineEdit|QPushButton|QCheckBox|QRadioButton|QGroupBox|QScrollArea|QScrollBar|QTableWidget|QTableView|QHeaderView|QAction|QMenu|QMenuBar|QMessageBox|QFileDialog|QColorDialog|QFontDialog|QInputDialog|QApplication|QLayout|QBoxLayout|QHBoxLayout|QVBoxLayout|QGridLayout|QFrame|QAbstractButton|QToolButton|QTextEdit|QTextBrowser|QComboBox|QSpinBox|QPrinter|QPrintDialog|QPageSetupDialog|QPrinterInfo|QtWidgets|QtPrintSupport'
status=0
# The print workflow's window-level files: the program's one printer, its dialogs and questions.
print_windows='print/ProgramPrinter\.(h|cpp)'
# One grep over all the files of each kind (a process per file took seconds): "file:line:text".
core=$(git ls-files 'base/*' 'ballistics/*' 'app/*' 'document/*' 'render/*' 'print/*' 'help/*' | grep -E '\.(h|cpp)$' |
    grep -vE '^app/mainwindow/|(^|/)(Tfrm[^/]*|main\.cpp)$' | grep -vxE "$print_windows" || true)
if [ -n "$core" ] &&
    hits=$(grep -HnE "#include *[<\"](${widgets})[>\"]|#include *\"(gui/|app/mainwindow/|[a-z]+/Tfrm|print/ProgramPrinter)" $core); then
    printf '%s\n' "$hits"
    status=1
fi

below=$(git ls-files 'base/*' 'ballistics/*' 'document/*' 'render/*' 'print/*' 'help/*' | grep -E '\.(h|cpp)$' || true)
if [ -n "$below" ] && hits=$(grep -Hn '#include *"app/mainwindow/' $below); then
    printf 'includes the main window:\n%s\n' "$hits"
    status=1
fi
for f in $(git ls-files | grep -E '(^|/)TfrmMain[^/]*$' | grep -v '^app/mainwindow/'); do
    printf '%s: the main window'"'"'s files belong in app/mainwindow/\n' "$f"
    status=1
done

long=$(git ls-files -z '*.h' '*.cpp' | xargs -0 wc -l |
    awk '$2 != "total" && $1 > 900 { printf "%s: %d lines; split it by what its parts do\n", $2, $1 }')
if [ -n "$long" ]; then
    printf '%s\n' "$long"
    status=1
fi

python3 scripts/check-names.py || status=1
exit $status
