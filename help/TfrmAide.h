#pragma once

#include <QWidget>

struct ProgramState;

// The help window, shown without being modal.
class TfrmAide : public QWidget {
    Q_OBJECT
public:
    // Shows the help document found in `state.AppDir`.
    explicit TfrmAide(const ProgramState& state, QWidget* parent = nullptr);

private:
    const ProgramState& m_state;
};
