// The main window's document reactions: applying the strip parameters, the edited fields, the
// change of marking direction and the key released in the click table.
#include "app/TfrmMain.h"
#include "base/Failure.h"
#include "base/NumberRules.h"
#include "gui/ClickTable.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <array>
#include <numbers>

using NumberRules::trimBlanks;

MarkingDirection TfrmMain::markingDirection() const {
    return rdoDeDroiteAGauche->isChecked() ? MarkingDirection::Leftward : MarkingDirection::Rightward;
}

void TfrmMain::numberClickRow(int columns) {
    // Leftward: column k is click N - k; Rightward: column k is click k - 1.
    const bool leftward = markingDirection() == MarkingDirection::Leftward;
    const int last = std::min(columns, SG->colCount() - 1);
    for (int k = 1; k <= last; ++k)
        SG->setCell(k, 0, QString::number(leftward ? m_state.ClicksPerTurn - k : k - 1));
}

void TfrmMain::ApplyStripParameters() {
    if (trimBlanks(edtNbClickTourelle->text()).isEmpty())
        setField(edtNbClickTourelle, QStringLiteral("2"));
    const int32_t clicks = NumberRules::parseInteger(trimBlanks(edtNbClickTourelle->text()));
    checkClicksPerTurn(clicks);
    m_state.ClicksPerTurn = clicks;
    numberClickRow(m_state.ClicksPerTurn);

    if (trimBlanks(edtDiametre->text()).isEmpty())
        setField(edtDiametre, QStringLiteral("30"));
    m_state.TurretCircumference =
        NumberRules::parseDecimal(NumberRules::NormaliseDecimal(trimBlanks(edtDiametre->text()))) *
        std::numbers::pi;

    if (trimBlanks(edtLargeur->text()).isEmpty())
        setField(edtLargeur, QStringLiteral("20"));
    double w = NumberRules::parseDecimal(NumberRules::NormaliseDecimal(trimBlanks(edtLargeur->text())));
    if (w == 0.0)
        w = 1.0;
    m_state.StripAspect = m_state.TurretCircumference / w;

    // "0" clicks become 1 for the next pass; this pass keeps ClicksPerTurn and its numbering at 0.
    if (trimBlanks(edtNbClickTourelle->text()) == QLatin1String("0"))
        setField(edtNbClickTourelle, QStringLiteral("1"));

    const double clicksValue = NumberRules::parseDecimal(trimBlanks(edtNbClickTourelle->text()));
    if (clicksValue == 0.0)
        throw Failure::divisionByZero();
    m_state.PixelsPerClick = (kStripImageWidth - 40) / clicksValue;

    if (m_state.StripAspect == 0.0)
        throw Failure::divisionByZero();
    const double height = kStripImageWidth / m_state.StripAspect;
    checkStripImageHeight(height);
    imaFull->setImageHeight(int(NumberRules::roundHalfEven(height)));

    shpCoulFond->setColour(m_state.StripColours[Background]);
    shpCoulHaut->setColour(m_state.StripColours[TopRow]);
    shpCoulMilieu->setColour(m_state.StripColours[MiddleRow]);
    shpCoulBas->setColour(m_state.StripColours[BottomRow]);
    shpCoulLigneHorizontale->setColour(m_state.StripColours[HorizontalLine]);

    const int32_t columns = NumberRules::parseInteger(edtNbClickTourelle->text());
    checkClicksPerTurn(columns);
    SG->setColCount(columns + 1);
    // Columns the table has just gained get their click numbers too.
    numberClickRow(m_state.ClicksPerTurn);
}

void TfrmMain::fieldChanged(QLineEdit* field) {
    imaFull->clearPicture();
    setField(field, trimBlanks(field->text()));
}

void TfrmMain::edtDiametreChange() {
    fieldChanged(edtDiametre);
}
void TfrmMain::edtLargeurChange() {
    fieldChanged(edtLargeur);
}
void TfrmMain::edtNbClickTourelleChange() {
    fieldChanged(edtNbClickTourelle);
}

void TfrmMain::directionChanged() {
    setTicked(chkTrameManuelle, false);

    // Mirror the distances so that each one keeps its click count under the new numbering.
    const int n = std::max(0, std::min(m_state.ClicksPerTurn, SG->colCount() - 1));
    std::array<QStringList, 3> saved;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= n; ++c)
            saved[r - 1].append(SG->cell(c, r));
    }
    for (int i = 1; i <= n; ++i) {
        for (int r = 1; r <= 3; ++r)
            SG->setCell(i, r, saved[r - 1].at(n - i));
    }

    if (!trimBlanks(edtDiametre->text()).isEmpty())
        RedrawStrip();
}

void TfrmMain::rdoDeDroiteAGaucheClick() {
    directionChanged();
}
void TfrmMain::rdoDeGaucheADroiteClick() {
    directionChanged();
}

void TfrmMain::SGKeyUp() {
    RedrawStrip();
}

void TfrmMain::emptyDistanceRows() {
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= m_state.ClicksPerTurn; ++c)
            SG->setCell(c, r, QString());
    }
}
