#pragma once

#include <QDialog>

// The About box, shown modally.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);
    void setVersion(const QString& version);

private:
    class QLabel* m_text;
};
