#include "document/TurretFile.h"

#include "base/Cp1252.h"
#include "base/Failure.h"
#include "base/FileBytes.h"
#include "base/NumberRules.h"

namespace {

constexpr char kEndOfData = 26; // Ctrl-Z
const QString kEmptyCell = QStringLiteral("-");
const QString kBold = QStringLiteral("fsBold");
const QString kItalic = QStringLiteral("fsItalic");

} // namespace

TurretLineReader::TurretLineReader(const QByteArray& bytes) : m_bytes(bytes) {
    const qsizetype end = m_bytes.indexOf(kEndOfData);
    m_end = end < 0 ? m_bytes.size() : end;
}

QString TurretLineReader::next() {
    if (m_pos >= m_end)
        return QString();
    qsizetype lf = m_bytes.indexOf('\n', m_pos);
    if (lf < 0 || lf > m_end)
        lf = m_end;
    QByteArray line = m_bytes.mid(m_pos, lf - m_pos);
    line.replace('\r', QByteArray());
    m_pos = lf + 1;
    return Cp1252::decode(line);
}

QByteArray turretLineBytes(const QString& text) {
    QByteArray bytes = Cp1252::encode(text);
    for (char& c : bytes) {
        if (c == '\r' || c == '\n' || c == kEndOfData)
            c = ' ';
    }
    bytes.append("\r\n");
    return bytes;
}

void checkCellLength(int row, qsizetype column, const QString& text) {
    if (text.size() > kMaxCellCharacters)
        throw Failure(QStringLiteral("La case de la ligne %1, colonne %2 du tableau compte %3 caractères "
                                     "et dépasse le maximum de %4 caractères")
                          .arg(row)
                          .arg(column)
                          .arg(text.size())
                          .arg(kMaxCellCharacters));
}

TurretFileContent parseTurretFile(const QByteArray& bytes) {
    TurretFileContent content;
    TurretLineReader lines(bytes);

    QString first = lines.next();
    if (first == kLeftwardToken || first == kRightwardToken) {
        content.direction =
            first == kRightwardToken ? MarkingDirection::Rightward : MarkingDirection::Leftward;
        content.diameter = lines.next();
    } else {
        // The older layout has no direction line: its first line is the diameter.
        content.legacyLayout = true;
        content.direction = MarkingDirection::Leftward;
        content.diameter = std::move(first);
    }
    content.width = lines.next();
    content.clicks = lines.next();
    content.clicksPerTurn = NumberRules::parseInteger(content.clicks);
    checkClicksPerTurn(content.clicksPerTurn);

    content.fontName = lines.next();
    content.fontSizeText = lines.next();
    content.fontSize = NumberRules::parseInteger(content.fontSizeText);

    const QString style = lines.next();
    if (!style.isEmpty()) {
        content.bold = style.startsWith(kBold);
        content.italic = style.endsWith(kItalic);
    }

    for (ColourValue& colour : content.colours)
        colour = NumberRules::parseInteger(lines.next());

    // A negative count reads no cells, like a count of zero.
    const qsizetype cells = qMax<int32_t>(content.clicksPerTurn, 0);
    for (int r = 0; r < 3; ++r) {
        QStringList& row = content.rows[size_t(r)];
        row.reserve(cells);
        for (qsizetype i = 0; i < cells; ++i) {
            QString cell = lines.next();
            checkCellLength(r + 1, i + 1, cell);
            row.append(cell == kEmptyCell ? QString() : std::move(cell));
        }
    }
    parseExtensionBlock(lines, content);
    return content;
}

namespace {

// A file's count of clicks per turn can't be negative: such a file would open an empty strip
// and an empty table, as if it held nothing. "0" stays allowed (the parameter rule makes it 1).
Failure negativeClicks(const QString& path, int32_t clicks, bool reading) {
    if (reading)
        return Failure(QStringLiteral("Le fichier « %1 » ne peut pas être ouvert : son nombre de clics par tour "
                                      "de tourelle (%2) est négatif")
                           .arg(path)
                           .arg(clicks));
    return Failure(QStringLiteral("Le fichier « %1 » n'est pas enregistré : le nombre de clics par tour de "
                                  "tourelle (%2) est négatif et le fichier ne pourrait pas être rouvert. "
                                  "Indiquez un nombre positif, puis enregistrez à nouveau")
                       .arg(path)
                       .arg(clicks));
}

} // namespace

TurretFileContent readTurretFileContent(const QString& path) {
    TurretFileContent content = parseTurretFile(FileBytes::read(path, kMaxTurretFileBytes));
    if (content.clicksPerTurn < 0)
        throw negativeClicks(path, content.clicksPerTurn, true);
    return content;
}

QByteArray serializeTurretFile(const TurretFileContent& content) {
    // Line 4 and the length of the rows must agree, or the file's rows would shift on reading;
    // both come from the clicks text, which therefore has to be an integer the reader accepts.
    const int32_t clicks = NumberRules::parseInteger(content.clicks);
    checkClicksPerTurn(clicks);

    QByteArray out;
    out += turretLineBytes(content.direction == MarkingDirection::Leftward ? kLeftwardToken : kRightwardToken);
    out += turretLineBytes(content.diameter);
    out += turretLineBytes(content.width);
    out += turretLineBytes(content.clicks);
    out += turretLineBytes(content.fontName);
    out += turretLineBytes(QString::number(content.fontSize));
    QString style;
    if (content.bold)
        style = kBold;
    if (content.italic)
        style += QLatin1Char(',') + kItalic;
    out += turretLineBytes(style);
    for (ColourValue colour : content.colours)
        out += turretLineBytes(QString::number(colour));
    for (int r = 0; r < 3; ++r) {
        const QStringList& row = content.rows[size_t(r)];
        for (qsizetype i = 0; i < clicks; ++i) {
            const QString cell = i < row.size() ? row.at(i) : QString();
            checkCellLength(r + 1, i + 1, cell);
            out += turretLineBytes(cell.isEmpty() ? kEmptyCell : cell);
        }
    }
    out += serializeExtensionBlock(content, clicks);
    return out;
}

void writeTurretFileContent(const QString& path, const TurretFileContent& content) {
    // The bytes are complete before the file is touched: a refused document writes nothing.
    const QByteArray bytes = serializeTurretFile(content);
    const int32_t clicks = NumberRules::parseInteger(content.clicks);
    if (clicks < 0)
        throw negativeClicks(path, clicks, false);
    FileBytes::writeSafely(path, bytes);
}
