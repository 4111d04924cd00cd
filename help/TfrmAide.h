#pragma once

#include <QWidget>

// The help window, shown without being modal.
class TfrmAide : public QWidget {
    Q_OBJECT
public:
    explicit TfrmAide(QWidget* parent = nullptr);
};
