#include "gui/ClickTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// Cell editor: a centred one-line edit that writes each change into the cell at once, so that
// the strip drawn after a key release shows what has been typed so far.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(ClickTable* table) : QStyledItemDelegate(table), m_table(table) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setAlignment(Qt::AlignCenter);
        editor->installEventFilter(m_table);
        // The table's own pop-up menu serves over the open cell editor too.
        editor->setContextMenuPolicy(Qt::NoContextMenu);
        connect(editor, &QLineEdit::textEdited, this, [this, editor] {
            const QString clean = ClickTable::singleLine(editor->text());
            if (clean != editor->text())
                editor->setText(clean);
            emit const_cast<CellDelegate*>(this)->commitData(editor);
        });
        return editor;
    }

    // Keys that move between cells, taken before the editor and the standard item-view handling:
    // the arrows leave the cell when its text is selected whole or the caret is at its end in
    // that direction, Enter goes on to the next cell, Tab and Shift+Tab walk the distance cells
    // and leave the table at either end.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* edit = qobject_cast<QLineEdit*>(object);
        if (edit && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            const bool whole = !edit->text().isEmpty() && edit->selectedText() == edit->text();
            const bool caretOnly = !edit->hasSelectedText();
            switch (key->key()) {
            case Qt::Key_Left:
                if (mods == Qt::NoModifier && (whole || (caretOnly && edit->cursorPosition() == 0))) {
                    m_table->moveBy(-1, 0);
                    return true;
                }
                break;
            case Qt::Key_Right:
                if (mods == Qt::NoModifier &&
                    (whole || (caretOnly && edit->cursorPosition() == edit->text().size()))) {
                    m_table->moveBy(+1, 0);
                    return true;
                }
                break;
            case Qt::Key_Up:
            case Qt::Key_Down:
                if (mods == Qt::NoModifier) {
                    m_table->moveBy(0, key->key() == Qt::Key_Up ? -1 : +1);
                    return true;
                }
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (mods == Qt::NoModifier) {
                    m_table->moveToNeighbour(true);
                    return true;
                }
                break;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) {
                    const bool forward = key->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier);
                    if (!m_table->moveToNeighbour(forward))
                        m_table->leave(forward);
                    return true;
                }
                break;
            default:
                break;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* edit = static_cast<QLineEdit*>(editor);
        const QString text = ClickTable::singleLine(edit->text());
        if (model->data(index, Qt::EditRole).toString() != text)
            model->setData(index, text, Qt::EditRole);
    }

private:
    ClickTable* m_table;
};

} // namespace

ClickTable::ClickTable(QWidget* parent) : QTableWidget(parent) {
    setRowCount(kRows);
    horizontalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    horizontalHeader()->setMinimumSectionSize(8);
    // The minimum first: the default size is clamped to the minimum in force, which the style
    // derives from the font (18 pixels here) until it is set.
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(kHeadingWidth);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    for (int r = 0; r < kRows; ++r)
        setVerticalHeaderItem(r, new QTableWidgetItem(QString()));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The cell editor is always shown: moving to a distance cell opens it.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    auto* prototype = new QTableWidgetItem;
    prototype->setTextAlignment(Qt::AlignCenter);
    setItemPrototype(prototype);
    setItemDelegate(new CellDelegate(this));
    setToolTip(QStringLiteral("Suffixe h pour écrire plus haut, suffixe b pour écrire plus bas"));
    setAccessibleName(QStringLiteral("Tableau des distances par nombre de clics"));
    const int frame = 2 * frameWidth();
    setFixedHeight(kRows * kRowHeight + frame + horizontalScrollBar()->sizeHint().height() + 2);
}

void ClickTable::setColCount(int count) {
    const int columns = std::max(0, count - 1);
    if (columns == columnCount())
        return;
    setColumnCount(columns);
}

QTableWidgetItem* ClickTable::itemAt(int col, int row, bool create) {
    if (row < 0 || row >= kRows || col < 0 || col > columnCount())
        return nullptr;
    if (col == 0)
        return verticalHeaderItem(row);
    QTableWidgetItem* it = item(row, col - 1);
    if (!it && create) {
        it = new QTableWidgetItem;
        it->setTextAlignment(Qt::AlignCenter);
        if (row == 0) {
            it->setFlags(Qt::ItemIsEnabled);
            it->setBackground(palette().button());
        }
        setItem(row, col - 1, it);
    }
    return it;
}

QString ClickTable::cell(int col, int row) const {
    QTableWidgetItem* it = const_cast<ClickTable*>(this)->itemAt(col, row, false);
    return it ? it->text() : QString();
}

void ClickTable::setCell(int col, int row, const QString& text) {
    QTableWidgetItem* it = itemAt(col, row, !text.isEmpty());
    if (it && it->text() != text) {
        it->setText(row == 0 || col == 0 ? text : singleLine(text));
        if (row == 0 && col > 0)
            keepClickZeroInView();
    }
}

bool ClickTable::moveBy(int columns, int rows) {
    const int col = currentColumn() + columns;
    const int row = currentRow() + rows;
    if (currentColumn() < 0 || row < 1 || row >= kRows || col < 0 || col >= columnCount())
        return false;
    setCurrentCell(row, col);
    return true;
}

bool ClickTable::moveToNeighbour(bool forward) {
    const int columns = columnCount();
    if (columns == 0)
        return false;
    int row = currentRow();
    int col = currentColumn();
    if (row < 1 || col < 0) {
        // From the heading row or from nowhere: the first distance cell of the column.
        if (!forward || row >= kRows)
            return false;
        setCurrentCell(1, std::max(col, 0));
        return true;
    }
    col += forward ? 1 : -1;
    if (col >= columns) {
        col = 0;
        ++row;
    } else if (col < 0) {
        col = columns - 1;
        --row;
    }
    if (row < 1 || row >= kRows)
        return false;
    setCurrentCell(row, col);
    return true;
}

void ClickTable::leave(bool forward) {
    // The cell editor is closed first (its text is already in the cell), so that the focus
    // chain is walked from the table itself.
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    if (QApplication::focusWidget() != this)
        setFocus(Qt::OtherFocusReason);
    QWidget::focusNextPrevChild(forward);
}

bool ClickTable::focusNextPrevChild(bool next) {
    // Tab on the table itself (no cell editor open): the same walk as from a cell.
    if (isVisible() && isEnabled()) {
        if (!moveToNeighbour(next))
            leave(next);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void ClickTable::focusInEvent(QFocusEvent* event) {
    QTableWidget::focusInEvent(event);
    // Reached by Tab, the table starts at its first distance cell; by Shift+Tab, at its last.
    const int columns = columnCount();
    if (columns == 0)
        return;
    if (event->reason() == Qt::TabFocusReason)
        setCurrentCell(1, 0);
    else if (event->reason() == Qt::BacktabFocusReason)
        setCurrentCell(kRows - 1, columns - 1);
    else
        return;
    // The cell may have been the current one already, its editor closed when the table was left.
    if (!indexWidget(currentIndex()))
        edit(currentIndex());
}

void ClickTable::showEvent(QShowEvent* event) {
    QTableWidget::showEvent(event);
    keepClickZeroInView();
}

void ClickTable::keepClickZeroInView() {
    if (m_clickZeroPending)
        return;
    m_clickZeroPending = true;
    QTimer::singleShot(0, this, [this] {
        m_clickZeroPending = false;
        showClickZero();
    });
}

void ClickTable::showClickZero() {
    for (int c = 0; c < columnCount(); ++c) {
        QTableWidgetItem* it = item(0, c);
        if (it && it->text() == QLatin1String("0")) {
            scrollToItem(it, QAbstractItemView::EnsureVisible);
            return;
        }
    }
}

QString ClickTable::singleLine(const QString& text) {
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

void ClickTable::keyReleaseEvent(QKeyEvent* event) {
    QTableWidget::keyReleaseEvent(event);
    if (!event->isAutoRepeat())
        emit keyReleased();
}

bool ClickTable::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease && watched != this) {
        // The editor has no use for key releases; taking it here keeps it from reaching the
        // table a second time.
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            emit keyReleased();
        return true;
    }
    return QTableWidget::eventFilter(watched, event);
}
