// The main window's appearance commands: colours, label font, separator lines, line widths,
// the update button and the survey-frame box.
#include "gui/Dialogs.h"
#include "app/TfrmMain.h"
#include "document/NumberRules.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
bool diameterGiven(const TfrmMain& w) {
    return !NumberRules::trimBlanks(w.edtDiametre->text()).isEmpty();
}
} // namespace

void TfrmMain::colourCommand(ColourSlot slot, ColourSwatch* swatch) {
    // The dialog opens on the colour last confirmed in it, not on the slot's colour.
    if (const std::optional<QColor> chosen = dialogs().chooseColour(this, m_lastDialogColour)) {
        m_lastDialogColour = *chosen;
        StripColours[slot] = fromQColor(*chosen);
        swatch->setColour(StripColours[slot]);
        RedrawStrip();
    }
    setTicked(chkTrameManuelle, false);
}

void TfrmMain::btnCoulFondClick() {
    colourCommand(Background, shpCoulFond);
}
void TfrmMain::btnCoulHautClick() {
    colourCommand(TopRow, shpCoulHaut);
}
void TfrmMain::btnCoulMilieuClick() {
    colourCommand(MiddleRow, shpCoulMilieu);
}
void TfrmMain::btnCoulBasClick() {
    colourCommand(BottomRow, shpCoulBas);
}
void TfrmMain::btnCoulLigneClick() {
    colourCommand(HorizontalLine, shpCoulLigneHorizontale);
}
void TfrmMain::btnCoulleurLigneVerticaleClick() {
    colourCommand(VerticalLine, shpCoulLigneVertical);
}

void TfrmMain::btnChoixPoliceClick() {
    // Name and size come from the displays; the style is the one last confirmed in the dialog.
    QFont preset;
    preset.setFamily(sttNomPolice->text().isEmpty() ? QStringLiteral("Arial") : sttNomPolice->text());
    preset.setPointSize(
        sttTaillePolice->text().isEmpty() ? 22 : NumberRules::parseInteger(sttTaillePolice->text()));
    preset.setBold(m_fontDialogBold);
    preset.setItalic(m_fontDialogItalic);
    if (const std::optional<QFont> chosen = dialogs().chooseFont(this, preset)) {
        const int size = chosen->pointSize() > 0 ? chosen->pointSize() : int(chosen->pointSizeF() + 0.5);
        checkLabelFontSize(size);
        // Only bold and italic belong to a label font: underline and strike-out are dropped.
        QFont font = *chosen;
        font.setUnderline(false);
        font.setStrikeOut(false);
        m_fontDialogBold = font.bold();
        m_fontDialogItalic = font.italic();
        sttNomPolice->setText(font.family());
        sttTaillePolice->setText(QString::number(size));
        sttPolice->setFont(font);
        LabelFontName = font.family();
        LabelFontSize = size;
        LabelFontBold = font.bold();
        LabelFontItalic = font.italic();
        RedrawStrip();
    }
    setTicked(chkTrameManuelle, false);
}

void TfrmMain::chkAffichageLigneClick() {
    RedrawStrip();
}

void TfrmMain::rdo1_ligneClick() {
    if (diameterGiven(*this))
        RedrawStrip();
    setTicked(chkTrameManuelle, false);
}

void TfrmMain::rdo2_lignesClick() {
    if (diameterGiven(*this))
        RedrawStrip();
    setTicked(chkTrameManuelle, false);
}

void TfrmMain::UpDownLigneHorizontaleClick() {
    HorizontalLineWidth = UpDownLigneHorizontale->position();
    sttEpaisseurLigneHorizontale->setText(QString::number(HorizontalLineWidth));
    if (diameterGiven(*this))
        RedrawStrip();
}

void TfrmMain::UpDownLigneVerticale0clicClick() {
    VerticalLineWidth = UpDownLigneVerticale0clic->position();
    sttEpaisseurLigneVerticale->setText(QString::number(VerticalLineWidth));
    if (diameterGiven(*this))
        RedrawStrip();
}

void TfrmMain::btnMAJBandeEtalonnageClick() {
    RedrawStrip();
    btnImprimer->setEnabled(true);
    setTicked(chkTrameManuelle, false);
}

void TfrmMain::chkTrameManuelleClick() {
    if (chkTrameManuelle->isChecked()) {
        DrawSurveyFrame(markingDirection());
    } else {
        imaFull->clearPicture();
        RedrawStrip();
    }
}
