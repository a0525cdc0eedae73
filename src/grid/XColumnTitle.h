#pragma once

// The title of a grid column: caption, colours and font of the title cell,
// the header levels above it that join neighbouring columns under shared
// bands, and the column's sort marker with its place in the sort order.

#include "src/grid/XDBGridTypes.h"
#include "src/grid/XGraphics.h"

#include <QPointer>
#include <QString>

class QMenu;
class TXColumn;
class TXCustomDBGrid;

class TXColumnTitle
{
public:
    explicit TXColumnTitle(TXColumn *column);
    virtual ~TXColumnTitle();
    TXColumnTitle(const TXColumnTitle &) = delete;
    TXColumnTitle &operator=(const TXColumnTitle &) = delete;

    TXColumn *Column() const { return m_column; }

    QString Caption() const;
    void SetCaption(const QString &caption);
    TAlignment Alignment() const;
    void SetAlignment(TAlignment alignment);
    TColor Color() const;
    void SetColor(TColor color);
    // The own font, kept equal to the default while it is not assigned.
    TFont &Font();
    void SetFont(const TFont &font);

    const QString &Header() const { return m_header; }
    void SetHeader(const QString &header);
    const QString &HeaderHint() const { return m_headerHint; }
    void SetHeaderHint(const QString &hint);
    const QString &Hint() const { return m_hint; }
    void SetHint(const QString &hint);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    bool AutoToggle() const { return m_autoToggle; }
    void SetAutoToggle(bool v) { m_autoToggle = v; }
    bool Button() const { return m_button; }
    void SetButton(bool v);
    bool Ellipsis() const { return m_ellipsis; }
    void SetEllipsis(bool v);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool v);
    TVAlignment VAlignment() const { return m_vAlignment; }
    void SetVAlignment(TVAlignment v);
    QMenu *PopupMenu() const;
    void SetPopupMenu(QMenu *menu);
    QMenu *DropDownMenu() const;
    void SetDropDownMenu(QMenu *menu);

    // Sort marker (see the grid's marker options).
    TMarker Marker() const { return m_marker; }
    void SetMarker(TMarker marker);
    int MarkerIndex() const { return m_markerIndex; }
    void SetMarkerIndex(int index);
    int OrderIndex() const { return m_markerIndex < 0 ? -1 : m_markerIndex / 2; }
    void SetOrderIndex(int index);
    // A title click: see the marker rules.
    void ToggleMarker(bool clear);

    int HeaderLevelCount() const;
    QString HeaderLevelText(int level) const;
    QString HeaderHintLevelText(int level) const;
    // The neighbouring column that shares this title's header band at level.
    TXColumn *PrevHeaderColumn(int level) const;
    TXColumn *NextHeaderColumn(int level) const;

    bool IsCaptionStored() const;
    bool IsFontStored() const;
    TColor DefaultColor() const;
    TFont DefaultFont() const;
    QString DefaultCaption() const;
    // Brings an unassigned font back in line with its default (no notification).
    void RefreshDefaultFont();

    virtual void Assign(const TXColumnTitle &source);
    virtual void RestoreDefaults();

    // Marker writes without the order-update bracket (the collection's
    // renumbering and clearing use them inside their own bracket).
    void SetMarkerIndexInternal(int index);

private:
    TXCustomDBGrid *grid() const;
    void changed(bool allColumns);
    void fontChanged();
    TXColumn *headerNeighbour(int level, int step) const;

    TXColumn *m_column;
    QString m_caption;
    TAlignment m_alignment = taLeftJustify;
    TColor m_color = clBtnFace;
    TFont m_font;
    QString m_header;
    QString m_headerHint;
    QString m_hint;
    int m_imageIndex = -1;
    TMarker m_marker = tmNone;
    int m_markerIndex = -1;
    bool m_autoToggle = true;
    bool m_button = true;
    bool m_ellipsis = true;
    bool m_wordWrap = true;
    TVAlignment m_vAlignment = tvCenter;
    QPointer<QMenu> m_popupMenu;
    QPointer<QMenu> m_dropDownMenu;
};
