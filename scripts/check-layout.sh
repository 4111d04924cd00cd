#!/usr/bin/env bash
# Checks the rules of the code's layout that a machine can check, prints what breaks them and
# fails when anything does:
# - a core file (any source outside gui/ and app/mainwindow/ whose name does not start with
#   "Tfrm", the program entry aside) includes no window header and nothing from QtWidgets or
#   QtPrintSupport;
# - no file of document/, render/, print/, help/ or base/ includes a main-window header, and the
#   main window's files are all in app/mainwindow/;
# - no source file is longer than 900 lines;
# - no two function names differ only in case (scripts/check-names.py).
set -euo pipefail
cd "$(dirname "$0")/.."

widgets='QWidget|QMainWindow|QDialog|QLabel|QLineEdit|QPushButton|QCheckBox|QRadioButton|QGroupBox|QScrollArea|QScrollBar|QTableWidget|QTableView|QHeaderView|QAction|QMenu|QMenuBar|QMessageBox|QFileDialog|QColorDialog|QFontDialog|QInputDialog|QApplication|QLayout|QBoxLayout|QHBoxLayout|QVBoxLayout|QGridLayout|QFrame|QAbstractButton|QToolButton|QTextEdit|QTextBrowser|QComboBox|QSpinBox|QPrinter|QPrintDialog|QPageSetupDialog|QPrinterInfo|QtWidgets|QtPrintSupport'
status=0
for f in $(git ls-files 'base/*' 'app/*' 'document/*' 'render/*' 'print/*' 'help/*' | grep -E '\.(h|cpp)$'); do
    name=$(basename "$f")
    case "$f" in app/mainwindow/*) continue ;; esac
    case "$name" in Tfrm*|main.cpp) continue ;; esac
    if hits=$(grep -nE "#include *[<\"](${widgets})[>\"]|#include *\"(gui/|app/mainwindow/|[a-z]+/Tfrm)" "$f"); then
        printf '%s: %s\n' "$f" "$hits"
        status=1
    fi
done

for f in $(git ls-files 'base/*' 'document/*' 'render/*' 'print/*' 'help/*' | grep -E '\.(h|cpp)$'); do
    if hits=$(grep -n '#include *"app/mainwindow/' "$f"); then
        printf '%s includes the main window: %s\n' "$f" "$hits"
        status=1
    fi
done
for f in $(git ls-files | grep -E '(^|/)TfrmMain[^/]*$' | grep -v '^app/mainwindow/'); do
    printf '%s: the main window'"'"'s files belong in app/mainwindow/\n' "$f"
    status=1
done

for f in $(git ls-files '*.h' '*.cpp'); do
    lines=$(wc -l < "$f")
    if [ "$lines" -gt 900 ]; then
        printf '%s: %d lines; split it by what its parts do\n' "$f" "$lines"
        status=1
    fi
done

python3 scripts/check-names.py || status=1
exit $status
