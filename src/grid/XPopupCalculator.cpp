/*
 * Builds a fixed 205 x 155 popup with a text display and one button for each entry of the key
 * table, and feeds them all through one key path. A button click or a typed key becomes a code for
 * ProcessKey. ProcessKey hands the code to the calculator and copies the calculator's display text
 * and error flag to the display. When the calculator reports true, it asks the owner to close with
 * acceptance. UpdateLook copies the grid's gradient switches, colour and border into the members
 * that paintEvent reads.
 */
#include "src/grid/XPopupCalculator.h"

#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGrids.h"
#include "src/grid/XGridPaint.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>

namespace {

constexpr TColor kBlue = RGBColor(0, 0, 255);
// Colours given in the platform's blue-green-red order ($EBB99D, $EFD3C6).
constexpr TColor kDisplayPen = RGBColor(0x9D, 0xB9, 0xEB);
constexpr TColor kDisplayBrush = RGBColor(0xC6, 0xD3, 0xEF);

// One entry per button. The height is not stored because the constructor makes every button 22
// pixels high.
struct KeySpec
{
    const char *caption;
    int left;
    int top;
    int width;
    int code;
    TColor color;
};

// The 28 keys: caption, place, width, key code, caption colour.
const KeySpec kKeys[] = {
    {"OK", 4, 30, 30, 10, clDefault},     {"Back", 40, 30, 50, 8, clRed},
    {"CE", 94, 30, 50, 127, clRed},       {"C", 148, 30, 50, 27, clRed},
    {"MC", 4, 56, 30, 12, clRed},         {"7", 40, 56, 30, 55, kBlue},
    {"8", 72, 56, 30, 56, kBlue},        {"9", 104, 56, 30, 57, kBlue},
    {"/", 136, 56, 30, 47, clRed},        {"sqrt", 168, 56, 30, 64, kBlue},
    {"MR", 4, 80, 30, 18, clRed},         {"4", 40, 80, 30, 52, kBlue},
    {"5", 72, 80, 30, 53, kBlue},        {"6", 104, 80, 30, 54, kBlue},
    {"*", 136, 80, 30, 42, clRed},        {"%", 168, 80, 30, 37, kBlue},
    {"MS", 4, 104, 30, 19, clRed},        {"1", 40, 104, 30, 49, kBlue},
    {"2", 72, 104, 30, 50, kBlue},       {"3", 104, 104, 30, 51, kBlue},
    {"-", 136, 104, 30, 45, clRed},       {"1/x", 168, 104, 30, 82, kBlue},
    {"M+", 4, 128, 30, 16, clRed},        {"0", 40, 128, 30, 48, kBlue},
    {"+/-", 72, 128, 30, 95, kBlue},     {",", 104, 128, 30, 44, kBlue},
    {"+", 136, 128, 30, 43, clRed},       {"=", 168, 128, 30, 61, clRed},
};

} // namespace

// --- TXDisplay -----------------------------------------------------------------------------------

TXDisplay::TXDisplay(QWidget *parent)
    : QWidget(parent)
{}

// Equal text returns early to avoid a repaint; SetError does the same.
void TXDisplay::SetText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void TXDisplay::SetError(bool error)
{
    if (error == m_error)
        return;
    m_error = error;
    update();
}

void TXDisplay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(ColorToQColor(kDisplayPen, palette()));
    p.setBrush(ColorToQColor(kDisplayBrush, palette()));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect inner = rect().adjusted(5, 2, -5, -2);
    const int textWidth = fontMetrics().horizontalAdvance(m_text);
    // Text wider than the inner area is left-aligned, so its start stays visible and its end is
    // clipped.
    const Qt::Alignment h = textWidth > inner.width() ? Qt::AlignLeft : Qt::AlignRight;
    p.setPen(m_error ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    p.drawText(inner, int(h | Qt::AlignVCenter), m_text);
}

// --- TXCalcButton --------------------------------------------------------------------------------

TXCalcButton::TXCalcButton(const QString &caption, int keyCode, TColor color, QWidget *parent)
    : QToolButton(parent)
    , m_keyCode(keyCode)
    , m_color(color)
{
    setText(caption);
    // Buttons never take keyboard focus, so clicking one does not move focus.
    setFocusPolicy(Qt::NoFocus);
    // Flat when the desktop style is off, as speed buttons are.
    setAutoRaise(!ThemesActive());
    // clDefault keeps the palette's button text colour; any other colour replaces it.
    if (color != clDefault) {
        QPalette pal = palette();
        pal.setColor(QPalette::ButtonText, ColorToQColor(color, pal));
        setPalette(pal);
    }
}

void TXCalcButton::paintEvent(QPaintEvent *event)
{
    // With desktop styles off the buttons are auto-raised, so a raised inner edge is drawn first
    // and the tool button then paints over it.
    if (!ThemesActive() && autoRaise()) {
        QPainter p(this);
        DrawEdge(p, rect(), edRaisedInner, esRect, palette());
    }
    QToolButton::paintEvent(event);
}

// --- TXPopupCalculator ---------------------------------------------------------------------------

TXPopupCalculator::TXPopupCalculator(TXCustomDBGrid *grid, QWidget *owner)
    : QFrame(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_grid(grid)
    , m_gradient(std::make_unique<TXFGradient>())
    , m_display(new TXDisplay(this))
{
    // The popup is shown without activation and takes no focus, so opening or clicking it does not
    // take the keyboard from the window that owns it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    // The size is fixed because every button position in the key table is absolute.
    setFixedSize(205, 155);
    m_display->setGeometry(4, 5, 194, 21);
    for (const KeySpec &k : kKeys) {
        auto *b = new TXCalcButton(QString::fromLatin1(k.caption), k.code, k.color, this);
        b->setGeometry(k.left, k.top, k.width, 22);
        // The code is captured by value, so each button keeps its own, and the click runs inside
        // GridGuarded.
        connect(b, &QToolButton::clicked, this,
                [this, code = k.code] { GridGuarded([&] { calcButtonClick(code); }); });
        m_buttons.push_back(b);
    }
    showDisplay();
}

TXPopupCalculator::~TXPopupCalculator() = default;

// A linear search by caption that returns the first match, or nullptr when no button has that
// caption.
TXCalcButton *TXPopupCalculator::Button(const QString &caption) const
{
    for (TXCalcButton *b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

void TXPopupCalculator::showDisplay()
{
    m_display->SetText(m_calculator.DisplayText());
    m_display->SetError(m_calculator.Error());
}

QString TXPopupCalculator::ValueText()
{
    const QString text = m_calculator.ValueText();
    showDisplay();
    return text;
}

void TXPopupCalculator::SetValueText(const QString &text)
{
    m_calculator.SetValueText(text);
    showDisplay();
}

void TXPopupCalculator::ProcessKey(int code)
{
    // The display is refreshed before CloseUp, so it shows the final state. With no CloseUp set,
    // the popup stays open.
    const bool ok = m_calculator.ProcessKey(code);
    showDisplay();
    if (ok && CloseUp)
        CloseUp(true);
}

void TXPopupCalculator::calcButtonClick(int code)
{
    ProcessKey(code);
}

void TXPopupCalculator::keyPressEvent(QKeyEvent *event)
{
    GridGuarded([&] {
        // Only Shift, Control and Alt count, so other modifier flags such as the keypad flag do
        // not block Delete and F9.
        const Qt::KeyboardModifiers mods = event->modifiers()
                                           & (Qt::ShiftModifier | Qt::ControlModifier
                                              | Qt::AltModifier);
        if (mods == Qt::NoModifier && event->key() == Qt::Key_Delete) {
            ProcessKey(calckey::ClearEntry);
            return;
        }
        if (mods == Qt::NoModifier && event->key() == Qt::Key_F9) {
            ProcessKey(calckey::ChangeSign);
            return;
        }
        const QString text = event->text();
        // A single character below 256 becomes the key code. Backspace maps to Back only when its
        // text did not already pass that test, and every other key is ignored.
        if (text.size() == 1 && text.at(0).unicode() < 256)
            ProcessKey(text.at(0).unicode());
        else if (event->key() == Qt::Key_Backspace)
            ProcessKey(calckey::Back);
    });
}

void TXPopupCalculator::ApplyLook(const TXFGradient &gradient, TListBorder border)
{
    m_gradient->Assign(gradient);
    m_border = border;
    // Gray and mild borders are drawn by XGridDrawWindowFrame in paintEvent, so the frame is
    // removed; any other border gets a 1-pixel plain box.
    if (border == lbGray || border == lbMild) {
        setFrameStyle(QFrame::NoFrame);
    } else {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    }
    update();
}

void TXPopupCalculator::UpdateLook(TXDBGridInplaceEdit &editor)
{
    TXCustomDBGrid *grid = editor.DBGrid();
    m_gradient->SetActive(grid->Gradient().Active());
    m_gradient->SetOptions(grid->Gradient().Options());
    const TColor editorColor = grid->EditorColor();
    // An editor colour of clNone falls back to the grid's fixed colour, clDefault falls back to
    // its default editor colour, and any other value is used as it is.
    m_color = editorColor == clNone      ? grid->FixedColor()
              : editorColor == clDefault ? grid->DefaultEditorColor()
                                         : editorColor;
    ApplyLook(*m_gradient, grid->EffectiveListBorder());
}

void TXPopupCalculator::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const TColor panel = m_color;
    // The calculator shows its gradient even where the desktop style would
    // paint buttons themed.
    if (m_gradient->IsGradientActive(true)) {
        // The gradient goes where the panel shows its own colour.
        QImage image(size(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&image);
            p.fillRect(rect(), ColorToQColor(panel, palette()));
            TCanvas canvas(p, palette());
            m_gradient->PaintBehind(canvas, rect(), false, false, false, 0, 0, panel);
        }
        painter.drawImage(0, 0, image);
    } else {
        painter.fillRect(rect(), ColorToQColor(panel, palette()));
    }
    // Gray and mild borders are drawn here, over the panel, because ApplyLook turned off the
    // frame's own box for them.
    if (m_border == lbGray || m_border == lbMild)
        XGridDrawWindowFrame(painter, rect(), m_border == lbMild, palette());
    // The painter must be ended first, because QFrame opens its own painter on the same widget to
    // draw the box frame on top.
    painter.end();
    QFrame::paintEvent(event);
}
