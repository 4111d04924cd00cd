#include "gui/ClickTable.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>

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
    if (it && it->text() != text)
        it->setText(row == 0 || col == 0 ? text : singleLine(text));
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
