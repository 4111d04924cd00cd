#!/usr/bin/env bash
# Checks the rule that tells core files from window files: a core file (any source outside gui/
# whose name does not start with "Tfrm", the program entry aside) includes no window header and
# nothing from QtWidgets or QtPrintSupport. Prints the offending lines and fails when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."

widgets='QWidget|QMainWindow|QDialog|QLabel|QLineEdit|QPushButton|QCheckBox|QRadioButton|QGroupBox|QScrollArea|QScrollBar|QTableWidget|QTableView|QHeaderView|QAction|QMenu|QMenuBar|QMessageBox|QFileDialog|QColorDialog|QFontDialog|QInputDialog|QApplication|QLayout|QBoxLayout|QHBoxLayout|QVBoxLayout|QGridLayout|QFrame|QAbstractButton|QToolButton|QTextEdit|QTextBrowser|QComboBox|QSpinBox|QPrinter|QPrintDialog|QPageSetupDialog|QPrinterInfo|QtWidgets|QtPrintSupport'
status=0
for f in $(git ls-files 'base/*' 'app/*' 'document/*' 'render/*' 'print/*' 'help/*' | grep -E '\.(h|cpp)$'); do
    name=$(basename "$f")
    case "$name" in Tfrm*|main.cpp) continue ;; esac
    if hits=$(grep -nE "#include *[<\"](${widgets})[>\"]|#include *\"(gui/|[a-z]+/Tfrm)" "$f"); then
        printf '%s: %s\n' "$f" "$hits"
        status=1
    fi
done
exit $status
