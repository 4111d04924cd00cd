// The main window's document reactions: applying the strip parameters, the edited fields, the
// change of marking direction and the key released in the click table, and the views of what
// the document changes itself.
#include "app/mainwindow/TfrmMain.h"
#include "base/NumberRules.h"
#include "gui/ClickTable.h"
#include "gui/Dialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

using NumberRules::trimBlanks;

MarkingDirection TfrmMain::markingDirection() const {
    return m_doc.direction();
}

QLineEdit* TfrmMain::fieldOf(StripParameter parameter) const {
    switch (parameter) {
    case StripParameter::Diameter:
        return edtDiametre;
    case StripParameter::Width:
        return edtLargeur;
    case StripParameter::Clicks:
        break;
    }
    return edtNbClickTourelle;
}

ColourSwatch* TfrmMain::swatchOf(ColourSlot slot) const {
    ColourSwatch* const swatches[] = {
        shpCoulFond, shpCoulHaut, shpCoulMilieu, shpCoulBas, shpCoulLigneHorizontale, shpCoulLigneVertical};
    return swatches[slot];
}

void TfrmMain::ApplyStripParameters() {
    // The picture area takes the height the rule reached, whether or not a later step fails.
    struct ShowHeight {
        StripImage* image;
        const StripDocument& doc;
        ~ShowHeight() { image->setImageHeight(doc.geometry().pictureHeight); }
    } showHeight{imaFull, m_doc};
    m_doc.applyParameters(m_state.StripColours);
}

// ---- What the document changes itself ----

void TfrmMain::parameterFilled(StripParameter parameter, const QString& text) {
    setField(fieldOf(parameter), text);
}

void TfrmMain::cellChanged(int column, int row, const QString& text) {
    const QSignalBlocker block(SG);
    SG->setCell(column, row, text);
}

void TfrmMain::columnCountChanged(int count) {
    const QSignalBlocker block(SG);
    SG->setColCount(count);
}

void TfrmMain::swatchChanged(ColourSlot slot, ColourValue colour) {
    swatchOf(slot)->setColour(colour);
}

bool TfrmMain::confirmDroppedDistances(const QString& question) {
    return dialogs().choose(this, QStringLiteral("Clics par tour"), question,
                            {QStringLiteral("Retirer"), QStringLiteral("Annuler")}) == 0;
}

// ---- Reactions ----

void TfrmMain::fieldChanged(QLineEdit* field) {
    imaFull->clearPicture();
    setField(field, trimBlanks(field->text()));
    for (StripParameter p : {StripParameter::Diameter, StripParameter::Width, StripParameter::Clicks}) {
        if (fieldOf(p) == field)
            m_doc.setText(p, field->text());
    }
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
    m_doc.setDirection(rdoDeDroiteAGauche->isChecked() ? MarkingDirection::Leftward : MarkingDirection::Rightward);
    setTicked(chkTrameManuelle, false);
    // Mirror the distances so that each one keeps its click count under the new numbering.
    m_doc.mirrorDistanceRows();
    if (!trimBlanks(m_doc.text(StripParameter::Diameter)).isEmpty())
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
