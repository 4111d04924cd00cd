// The main window's appearance commands: colours, label font, separator lines, line widths,
// the update button and the survey-frame box.
#include "app/mainwindow/TfrmMain.h"
#include "base/NumberRules.h"
#include "gui/Dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
// The diameter guard: some commands redraw only when the diameter field is not blank.
bool diameterGiven(const StripDocument& doc) {
    return !NumberRules::trimBlanks(doc.text(StripParameter::Diameter)).isEmpty();
}
} // namespace

void TfrmMain::colourCommand(ColourSlot slot) {
    // The dialog opens on the colour last confirmed in it, not on the slot's colour.
    if (const std::optional<QColor> chosen = dialogs().chooseColour(this, m_lastDialogColour)) {
        m_lastDialogColour = *chosen;
        m_state.StripColours[slot] = fromQColor(*chosen);
        m_doc.setSwatch(slot, m_state.StripColours[slot]);
        RedrawStrip();
    }
    setTicked(chkTrameManuelle, false);
}

void TfrmMain::btnCoulFondClick() {
    colourCommand(Background);
}
void TfrmMain::btnCoulHautClick() {
    colourCommand(TopRow);
}
void TfrmMain::btnCoulMilieuClick() {
    colourCommand(MiddleRow);
}
void TfrmMain::btnCoulBasClick() {
    colourCommand(BottomRow);
}
void TfrmMain::btnCoulLigneClick() {
    colourCommand(HorizontalLine);
}
void TfrmMain::btnCoulleurLigneVerticaleClick() {
    colourCommand(VerticalLine);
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
        setLabelFont(font.family(), size, font.bold(), font.italic());
        RedrawStrip();
    }
    setTicked(chkTrameManuelle, false);
}

void TfrmMain::chkAffichageLigneClick() {
    RedrawStrip();
}

void TfrmMain::rdo1_ligneClick() {
    if (diameterGiven(m_doc))
        RedrawStrip();
    setTicked(chkTrameManuelle, false);
}

void TfrmMain::rdo2_lignesClick() {
    if (diameterGiven(m_doc))
        RedrawStrip();
    setTicked(chkTrameManuelle, false);
}

void TfrmMain::UpDownLigneHorizontaleClick() {
    m_state.HorizontalLineWidth = UpDownLigneHorizontale->position();
    sttEpaisseurLigneHorizontale->setText(QString::number(m_state.HorizontalLineWidth));
    m_lineWidthShown[0] = true;
    if (diameterGiven(m_doc))
        RedrawStrip();
}

void TfrmMain::UpDownLigneVerticale0clicClick() {
    m_state.VerticalLineWidth = UpDownLigneVerticale0clic->position();
    sttEpaisseurLigneVerticale->setText(QString::number(m_state.VerticalLineWidth));
    m_lineWidthShown[1] = true;
    if (diameterGiven(m_doc))
        RedrawStrip();
}

void TfrmMain::btnMAJBandeEtalonnageClick() {
    RedrawStrip();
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
