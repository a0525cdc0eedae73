/*
 * Implements the line-numbered editor. A child gutter widget fills the left viewport margin and is
 * scrolled or repainted from the editor's updateRequest, and its width follows the line count
 * through blockCountChanged. Files are decoded by byte-order mark or a UTF-8 check, then split
 * into lines. They are written back with the encoding, mark and line break remembered at load.
 * NotifyCaret turns cursor moves into CaretMoved only when the line or the column changes.
 */
#include "src/registers/TextEditor.h"

#include "lib/core/Exception.h"

#include <QFile>
#include <QPainter>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>

#include <algorithm>

namespace {

constexpr int kGutterPadding = 6;
const QColor kGutterColor(0xF0, 0xF0, 0xF0);
const QColor kGutterText(0x80, 0x80, 0x80);
const QColor kRightEdgeColor(0xC0, 0xC0, 0xC0);

// The lines of a text, split at CR LF, LF or CR; a final break ends the last
// line instead of starting an empty one.
QStringList SplitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines << text.mid(start, i - start);
        // A CR directly followed by LF is one break, so skipping the LF keeps "a\r\nb" from
        // getting an empty line between "a" and "b".
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // For "a\nb\n", start already equals the size, so the result is ["a","b"], while "a\n\nb"
    // keeps its empty middle line.
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

// The first break found sets the style for the whole file: "x\r\ny\nz" gives CR LF, and a text
// without any break gets LF.
QString FirstLineBreak(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n')
            return QStringLiteral("\n");
        if (text.at(i) == u'\r')
            return i + 1 < text.size() && text.at(i + 1) == u'\n' ? QStringLiteral("\r\n")
                                                                  : QStringLiteral("\r");
    }
    return QStringLiteral("\n");
}

} // namespace

class TTextEditor::Gutter : public QWidget
{
public:
    explicit Gutter(TTextEditor *editor)
        : QWidget(editor)
        , m_editor(editor)
    {
        setObjectName(QStringLiteral("gutter"));
    }
    QSize sizeHint() const override { return {m_editor->GutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent *event) override { m_editor->PaintGutter(event); }

private:
    TTextEditor *m_editor;
};

TTextEditor::TTextEditor(QWidget *parent)
    : QPlainTextEdit(parent)
{
    QFont font(QStringList{QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSize(10);
    setFont(font);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 8);

    m_gutter = new Gutter(this);
    // A new line can need one more digit, so the margin width is recomputed on every change of
    // block count.
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { UpdateGutterWidth(); });
    connect(this, &QPlainTextEdit::updateRequest, this, &TTextEditor::UpdateGutter);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TTextEditor::NotifyCaret);
    UpdateGutterWidth();
}

TTextEditor::~TTextEditor() = default;

QStringList TTextEditor::Lines() const
{
    QStringList lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    // An empty document is no lines, not one empty line.
    if (lines.size() == 1 && lines.first().isEmpty())
        lines.clear();
    return lines;
}

void TTextEditor::SetLines(const QStringList &lines)
{
    // The lines are joined with LF whatever the file used; the break to write is kept apart in
    // m_lineBreak for SaveToFile.
    setPlainText(lines.join(u'\n'));
    moveCursor(QTextCursor::Start);
    NotifyCaret();
}

void TTextEditor::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    QByteArray data = file.readAll();

    QByteArray encoding;
    // A mark is assumed until the last branch. The mark bytes are cut off so they never reach the
    // text, and WriteBom puts them back on save.
    bool byteOrderMark = true;
    if (data.startsWith("\xEF\xBB\xBF")) {
        encoding = "UTF-8";
        data.remove(0, 3);
    } else if (data.startsWith("\xFF\xFE")) {
        encoding = "UTF-16LE";
        data.remove(0, 2);
    } else if (data.startsWith("\xFE\xFF")) {
        encoding = "UTF-16BE";
        data.remove(0, 2);
    } else {
        byteOrderMark = false;
        // Without a mark, the whole content is test-decoded as UTF-8 and any invalid sequence
        // picks windows-1252 instead, so pure ASCII counts as UTF-8.
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)QString(utf8(data));
        encoding = utf8.hasError() ? QByteArray("windows-1252") : QByteArray("UTF-8");
    }
    QStringDecoder decoder(encoding.constData());
    // When this Qt build cannot decode the chosen name, Latin-1 is used and remembered as
    // ISO-8859-1 for saving.
    if (!decoder.isValid()) {
        encoding = "ISO-8859-1";
        decoder = QStringDecoder(QStringDecoder::Latin1);
    }
    const QString text = decoder(data);

    m_encoding = encoding;
    m_byteOrderMark = byteOrderMark;
    m_lineBreak = FirstLineBreak(text);
    SetLines(SplitLines(text));
    document()->setModified(false);
}

void TTextEditor::SaveToFile(const QString &fileName) const
{
    QString text;
    // Every line, the last one included, gets the break, so a file that lacked a final break gains
    // one: ["a","b"] with CR LF gives "a\r\nb\r\n".
    for (const QString &line : Lines())
        text += line + m_lineBreak;
    QStringEncoder encoder(m_encoding.constData(),
                           m_byteOrderMark ? QStringConverter::Flag::WriteBom
                                           : QStringConverter::Flag::Default);
    const QByteArray bytes = encoder(text);

    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
}

bool TTextEditor::Modified() const
{
    return document()->isModified();
}

void TTextEditor::SetModified(bool modified)
{
    document()->setModified(modified);
}

void TTextEditor::SetReadOnly(bool readOnly)
{
    setReadOnly(readOnly);
    // QPlainTextEdit's read-only mode keeps only mouse selection; adding keyboard selection keeps
    // the caret shown and movable. setReadOnly(false) alone restores full editing.
    if (readOnly)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TTextEditor::SetRightEdge(int column)
{
    m_rightEdge = column;
    viewport()->update();
}

void TTextEditor::SetGutterFirstNumber(int number)
{
    m_firstNumber = number;
    UpdateGutterWidth();
    m_gutter->update();
}

void TTextEditor::SetShowSpecialChars(bool show)
{
    m_showSpecialChars = show;
    QTextOption option = document()->defaultTextOption();
    QTextOption::Flags flags = option.flags();
    flags.setFlag(QTextOption::ShowTabsAndSpaces, show);
    flags.setFlag(QTextOption::ShowLineAndParagraphSeparators, show);
    option.setFlags(flags);
    document()->setDefaultTextOption(option);
    viewport()->update();
}

int TTextEditor::CaretY() const
{
    return textCursor().blockNumber() + 1;
}

int TTextEditor::CaretX() const
{
    return textCursor().positionInBlock() + 1;
}

bool TTextEditor::SearchNext(const QString &text)
{
    if (text.isEmpty())
        return false;
    return find(text);
}

int TTextEditor::GutterWidth() const
{
    // The width fits the longer of the first and last numbers, with at least two digits. First
    // number 1 with 150 lines gives last 150, so two paddings plus three digit widths; 5 lines
    // still get two digit widths.
    const int last = m_firstNumber + std::max(1, blockCount()) - 1;
    const int digits
        = int(QString::number(std::max(std::abs(last), std::abs(m_firstNumber))).size());
    return 2 * kGutterPadding
           + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(2, digits);
}

void TTextEditor::UpdateGutterWidth()
{
    setViewportMargins(GutterWidth(), 0, 0, 0);
}

void TTextEditor::UpdateGutter(const QRect &rect, int dy)
{
    // A non-zero dy means the text scrolled vertically, so the gutter scrolls by the same pixels;
    // otherwise only the strip the editor repaints is redrawn.
    if (dy)
        m_gutter->scroll(0, dy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
}

void TTextEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    m_gutter->setGeometry(QRect(area.left(), area.top(), GutterWidth(), area.height()));
}

void TTextEditor::PaintGutter(QPaintEvent *event)
{
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), kGutterColor);
    painter.setPen(kGutterText);
    painter.setFont(font());
    const int width = m_gutter->width() - kGutterPadding;
    // Walks from the first visible block and stops at the first one that starts below the repaint
    // area. Block numbers are 0-based, so with first number 1, block 0 shows "1".
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF bounds = blockBoundingGeometry(block).translated(contentOffset());
        if (bounds.top() > event->rect().bottom())
            break;
        if (block.isVisible() && bounds.bottom() >= event->rect().top()) {
            painter.drawText(0,
                             int(bounds.top()),
                             width,
                             fontMetrics().height(),
                             Qt::AlignRight,
                             QString::number(m_firstNumber + block.blockNumber()));
        }
    }
}

void TTextEditor::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    if (m_rightEdge <= 0)
        return;
    QPainter painter(viewport());
    // Column times the width of 'M', past the document margin and shifted by horizontal scrolling:
    // column 80 with an 8-pixel 'M' lies 640 pixels right of the margin.
    const qreal x = contentOffset().x() + document()->documentMargin()
                    + m_rightEdge * QFontMetricsF(font()).horizontalAdvance(QLatin1Char('M'));
    painter.setPen(kRightEdgeColor);
    painter.drawLine(QPointF(x, 0), QPointF(x, viewport()->height()));
}

void TTextEditor::NotifyCaret()
{
    const int line = CaretY();
    const int column = CaretX();
    // The last values start at 0 and the caret line is never below 1, so the first call always
    // emits; later calls emit only on a real change.
    if (line == m_lastLine && column == m_lastColumn)
        return;
    m_lastLine = line;
    m_lastColumn = column;
    emit CaretMoved();
}
