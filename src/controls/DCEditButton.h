#pragma once

// Lightweight glyph buttons that are not widgets of their own: a
// TDCEditButton knows its owner widget, its bounds inside it, a glyph, a
// caption and a visual state, and paints itself on the owner's painter
// during the owner's paint pass. A TDCEditButtons list groups such buttons
// on one owner: it watches the owner's events (mouse, paint, focus, size,
// keys), routes them to its buttons, keeps the buttons anchored when the
// owner is resized, and streams its buttons as one block of bytes.
//
// A button asks for a repaint by invalidating its rectangle on the owner;
// the owner (or the list watching it) paints it in the next paint pass.

#include "src/controls/DCDraw.h"

#include <QFont>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>

#include <functional>

class QByteArray;
class QIODevice;
class QPainter;
class QWidget;
class TDCEditButton;
class TDCImageList;

// Button states.
enum : int { bsUp = 0, bsDown = 1, bsHot = 2 };

// Reasons a button gives its list when it changes.
enum TButtonChange : int {
    bcChanged = 0,
    bcVisible = 1,
    bcBounds = 2,
    bcImages = 5,
    bcEnabled = 6,
    bcFont = 8,
    bcDestroyed = 9,
};

// Flag bits of a button (SetFlag / GetFlag).
enum : int {
    bfPressedInside = 2,
    bfDown = 3,
    bfShowCaption = 4,
    bfEnabled = 5,
    bfToggleKeeps = 6,
    bfInList = 7,
    bfTrackHot = 8,
    bfStreamed9 = 9,
    bfWindowRelative = 10,
    bfVisible = 11,
    bfWordWrap = 12,
    bfOwnsGlyph = 13,
};

// Option bits of a button (SetOptions).
enum : quint16 {
    boMarkupCaption = 0x0002,
    boWhiteFlat = 0x0004,
    boListItem = 0x0008,
    boTransparent = 0x0010,
    boInvertDownGlyph = 0x0020,
    boHotFrame = 0x0040,
    boBuffered = 0x0080,
    boFocusable = 0x0100,
    boShadowHotFrame = 0x0200,
    boNoStateRepaint = 0x0400,
};

// What a button reaches of its list.
class IDCEditButtons
{
public:
    virtual ~IDCEditButtons() = default;
    virtual TDCEditButton *AddButton() = 0;
    virtual void BeginUpdate() = 0;
    virtual bool IsButtonVisible(const TDCEditButton *button) const = 0;
    virtual void EndUpdate() = 0;
    virtual TDCEditButton *GetHotButton() const = 0;
    virtual TDCEditButton *GetButton(int index) const = 0;
    virtual QRect GetButtonsRect() const = 0;
    // The painter of the paint pass in progress, or null.
    virtual QPainter *GetCanvas() const = 0;
    virtual int GetCount() const = 0;
    virtual bool GetStateBit(int bit) const = 0;
    virtual TDCEditButton *GetFocusedButton() const = 0;
    virtual int GetIntegerSetting() const = 0;
    virtual QWidget *GetOwnerControl() const = 0;
    virtual QRegion GetClipRegion() const = 0;
    virtual void PaintAll() = 0;
    virtual void MoveButton(int from, int to) = 0;
    virtual void ButtonChanged(TDCEditButton *button, int reason) = 0;
    virtual void OwnerMoved(int dx, int dy) = 0;
    virtual void DrawBackground(const QRect &rect, TDCEditButton *button, QPainter &canvas) = 0;
    virtual void SetHotButton(TDCEditButton *button) = 0;
    virtual void SetButton(int index, TDCEditButton *button) = 0;
    virtual void FocusButton(TDCEditButton *button) = 0;
    virtual int GetUpdateLock() const = 0;
};

class TDCEditButton
{
public:
    explicit TDCEditButton(QWidget *owner);
    virtual ~TDCEditButton();
    TDCEditButton(const TDCEditButton &) = delete;
    TDCEditButton &operator=(const TDCEditButton &) = delete;

    QWidget *Owner() const { return m_owner; }

    // Bounds in the owner's coordinates: index 0 Left, 1 Top, 2 Width,
    // 3 Height, each a 16-bit value. Width is 0 while the button is hidden.
    int GetBound(int index) const;
    void SetBound(int index, int value);
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Height() const { return m_height; }
    // The width, or the stored width to come back with while hidden.
    int GetWidth() const;
    void SetWidth(int value);
    QRect BoundsRect() const;
    // True when the button is visible and (x, y) lies inside it.
    bool HitTest(int x, int y) const;

    bool Visible() const { return GetFlag(bfVisible); }
    void SetVisible(bool value);
    bool Enabled() const { return GetFlag(bfEnabled); }
    void SetEnabled(bool value);

    bool GetFlag(int bit) const { return (m_flags >> bit) & 1u; }
    void SetFlag(int bit, bool value);
    quint32 Flags() const { return m_flags; }
    quint16 Options() const { return m_options; }
    void SetOptions(quint16 value);

    int State() const { return m_state; }
    // Offers the state to OnStateChange first; returns whether it was set.
    bool SetState(int state);

    int Style() const { return m_style; }
    // Style 0..8; style 5 also sets option boListItem.
    void SetStyle(int value);
    // 0 push button, 1 toggle button.
    int Kind() const { return m_kind; }
    void SetKind(int value) { m_kind = quint8(value); }
    // 0 glyph left, 1 right, 2 centred with the caption, 3 above, 4 below.
    int Layout() const { return m_layout; }
    void SetLayout(int value);
    // 0 embossed, 1 grey, 2 as enabled, 3 faded.
    int DisabledLook() const { return m_disabledLook; }
    void SetDisabledLook(int value) { m_disabledLook = quint8(value); }
    int AnchorKind() const { return m_anchorKind; }
    void SetAnchorKind(int value) { m_anchorKind = quint8(value); }

    TColor Color() const { return m_color; }
    void SetColor(TColor value);
    TColor HotColor() const { return m_hotColor; }
    void SetHotColor(TColor value) { m_hotColor = value; }
    TColor FontColor() const { return m_fontColor; }
    void SetFontColor(TColor value) { m_fontColor = value; }
    const QFont &Font() const { return m_font; }
    void SetFont(const QFont &value);

    QString Name() const { return m_name; }
    void SetName(const QString &value) { m_name = value; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &value);
    QString Hint() const { return m_hint; }
    void SetHint(const QString &value) { m_hint = value; }
    quint32 CommandValue() const { return m_commandValue; }
    void SetCommandValue(quint32 value) { m_commandValue = value; }
    int Position() const { return m_position; }
    void SetPosition(int value) { m_position = value; }

    // The glyph bitmap, created on first request; drawn keyed by its
    // bottom-left pixel.
    QImage &Glyph();
    bool HasGlyph() const { return !m_glyph.isNull(); }
    // Loads the glyph from a bitmap resource ("DC_BTNCLOSE").
    void LoadGlyph(const QString &resourceName);
    TDCImageList *Images() const;
    void SetImages(TDCImageList *value);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);

    QSize CaptionSize() const { return QSize(m_captionWidth, m_captionHeight); }
    // The glyph and caption rectangles in button coordinates.
    void CalcLayout(QRect &glyphRect, QRect &captionRect) const;

    IDCEditButtons *OwnerInterface() const { return m_list; }
    virtual void SetOwnerInterface(IDCEditButtons *list);

    // Feeds a mouse event at (x, y) in the owner's coordinates: a move, a
    // press (buttonDown) or a release. Returns whether the button repainted.
    virtual bool MouseState(int x, int y, bool isMove, bool buttonDown);
    // Paints on `dc` (the owner's painter in its paint pass); without one
    // the button's rectangle is invalidated on the owner instead.
    virtual void Paint(QPainter *dc, const QRegion &clipRegion, bool direct);
    virtual void PaintTo(QPainter &canvas, const QPoint &origin, bool direct);
    virtual void Click();
    virtual void MeasureCaption();
    // Streams the button (the record layout of TDCEditButtons::WriteData).
    virtual void ReadData(QIODevice &stream);
    virtual void WriteData(QIODevice &stream) const;

    std::function<void(TDCEditButton *sender, int x, bool &hit, int y)> OnHitTest;
    std::function<void(TDCEditButton *sender)> OnClick;
    // leaving: 0 when the button becomes the mouse button, 1 when it stops.
    std::function<void(TDCEditButton *sender, int leaving)> OnHotChange;
    std::function<void(TDCEditButton *sender, int &newState)> OnStateChange;

protected:
    virtual void PrepareCaptionColours(QPainter &canvas, const QRect &rect, int state);
    virtual void PrepareBackground(QPainter &canvas, const QRect &rect, int state);
    virtual void Changed();
    virtual void FillBackground(QPainter &canvas, const QRect &rect);
    virtual void DrawGlyph(QPainter &canvas, const QRect &rect);
    virtual void DrawCaption(QPainter &canvas, const QRect &rect);
    virtual bool GetVisible() const;
    virtual bool ToggleAllowed() const { return false; }
    virtual void ResetLatches();
    virtual bool SetCursorHandled() { return false; }
    virtual bool StateChanged(int oldState, int newState);
    virtual void DrawFrame(QPainter &canvas, const QRect &rect);
    virtual QPoint GetGlyphOffset() const;
    virtual QPoint GetCaptionOffset() const;

    void Notify(int reason);
    void Invalidate() const;
    bool Designing() const;
    QImage GlyphBitmap(TColor background) const;
    QSize GlyphSize() const;
    TColor OwnerColor() const;

private:
    friend class TDCEditButtons;
    bool ApplyState(int state, bool &repainted);

    quint8 m_anchorKind = 0;
    TColor m_color = 0;
    int m_state = bsUp;
    IDCEditButtons *m_list = nullptr;
    qint16 m_left = 0;
    qint16 m_top = 0;
    qint16 m_width = 0;
    qint16 m_height = 0;
    quint8 m_disabledLook = 1;
    quint8 m_kind = 0;
    quint8 m_layout = 2;
    quint32 m_flags = 0xA30;
    QFont m_font;
    TColor m_fontColor = clWindowText;
    QImage m_glyph;
    QString m_hint;
    int m_imageIndex = -1;
    QPointer<TDCImageList> m_images;
    int m_position = 0;
    QString m_name = QStringLiteral("Button");
    quint16 m_options = 0x0182;
    QPointer<QWidget> m_owner;
    TColor m_hotColor = 0xD2BDB6;
    quint8 m_style = 0;
    quint32 m_commandValue = 0;
    QString m_caption;
    int m_captionWidth = 0;
    int m_captionHeight = 0;
    qint16 m_storedWidth = 0;
    QPoint m_paintOrigin;
};

// State-word bits of the list.
enum : int {
    lsKeyboard = 1,
    lsMousePressed = 2,
    lsNotHooked = 4,
    lsKeyboardMode = 5,
};

class TDCEditButtons : public QObject, public IDCEditButtons
{
    Q_OBJECT

public:
    explicit TDCEditButtons(QWidget *owner);
    ~TDCEditButtons() override;

    // IDCEditButtons
    TDCEditButton *AddButton() override;
    void BeginUpdate() override;
    bool IsButtonVisible(const TDCEditButton *button) const override;
    void EndUpdate() override;
    TDCEditButton *GetHotButton() const override { return m_hotButton; }
    TDCEditButton *GetButton(int index) const override;
    // The union of the visible buttons' rectangles.
    QRect GetButtonsRect() const override;
    QPainter *GetCanvas() const override { return m_canvas; }
    int GetCount() const override;
    bool GetStateBit(int bit) const override { return (m_stateWord >> bit) & 1u; }
    TDCEditButton *GetFocusedButton() const override { return m_focusedButton; }
    int GetIntegerSetting() const override { return m_integerSetting; }
    QWidget *GetOwnerControl() const override { return m_owner; }
    QRegion GetClipRegion() const override;
    void PaintAll() override;
    void MoveButton(int from, int to) override;
    void ButtonChanged(TDCEditButton *button, int reason) override;
    void OwnerMoved(int dx, int dy) override;
    void DrawBackground(const QRect &rect, TDCEditButton *button, QPainter &canvas) override;
    void SetHotButton(TDCEditButton *button) override;
    void SetButton(int index, TDCEditButton *button) override;
    void FocusButton(TDCEditButton *button) override;
    int GetUpdateLock() const override { return m_updateLock; }

    // Appends a button made by the caller (the list takes it over).
    TDCEditButton *AddButton(TDCEditButton *button);
    void Clear();
    // Compared without case; null when there is none.
    TDCEditButton *FindByName(const QString &name) const;

    // Starts and stops watching the owner's events.
    void Hook();
    void Unhook();
    bool Hooked() const { return !GetStateBit(lsNotHooked); }
    void SetStateBit(int bit, bool value);

    // Routes a mouse event at `globalPos` to the buttons; true when the
    // last button repainted and a button is under the point.
    virtual bool RouteMouse(const QPoint &globalPos, bool isMove);
    // which: 0 all, 1 transparent buttons only, 2 opaque ones only.
    void PaintButtons(int which, QPainter *dc, const QRegion &clipRegion);
    // Removes every visible opaque button from the painter's clip region.
    void ExcludeButtons(QPainter &dc) const;
    bool HasTransparentButtons() const;
    virtual void MarkDestroying();

    // The streamed form: a 32-bit count, then one record per button.
    void ReadData(QIODevice &stream);
    void WriteData(QIODevice &stream) const;
    QByteArray Data() const;
    void SetData(const QByteArray &data);
    // Whether the streamed form differs from `ancestor`'s (none: true when
    // there are buttons).
    bool ShouldWriteData(const TDCEditButtons *ancestor) const;

    TDCImageList *Images() const;
    void SetImages(TDCImageList *value);
    int DefaultAnchor() const { return m_defaultAnchor; }
    void SetDefaultAnchor(int value) { m_defaultAnchor = value; }
    TColor DefaultColor() const { return m_defaultColor; }
    void SetDefaultColor(TColor value) { m_defaultColor = value; }
    // Bit 0 new buttons use window coordinates, bit 1 repaint on change,
    // bit 2 paint the buttons in the owner's paint pass.
    int CreationFlags() const { return m_creationFlags; }
    void SetCreationFlags(int value) { m_creationFlags = quint8(value); }

    std::function<void(TDCEditButtons *sender)> OnChange;
    std::function<void(TDCEditButtons *sender, QRegion &region)> OnGetClipRegion;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void Changed();
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);

private:
    void SaveBackground();
    void MoveHot(int step);
    bool Designing() const;

    TDCEditButton *m_hotButton = nullptr;
    QImage m_background;
    QList<TDCEditButton *> m_buttons;
    QPainter *m_canvas = nullptr;
    bool m_destroying = false;
    quint32 m_stateWord = 1u << lsNotHooked;
    TDCEditButton *m_focusedButton = nullptr;
    QPointer<TDCImageList> m_images;
    int m_integerSetting = 0;
    QPointer<QWidget> m_owner;
    int m_updateLock = 0;
    int m_defaultAnchor = 0;
    TColor m_defaultColor = clBtnFace;
    quint8 m_creationFlags = 7;
    bool m_inPaint = false;
};
