#pragma once

// Layout persistence of a grid: whether a stored layout is applied when the
// grid first opens its data and written when it is destroyed. The grid
// calls RestoreLayout and StoreLayout at those moments.

#include <QStringList>

class TXCustomDBGrid;

class TXDBGridSettings
{
public:
    explicit TXDBGridSettings(TXCustomDBGrid *grid);
    virtual ~TXDBGridSettings();
    TXDBGridSettings(const TXDBGridSettings &) = delete;
    TXDBGridSettings &operator=(const TXDBGridSettings &) = delete;

    TXCustomDBGrid *Grid() const { return m_grid; }
    bool Active() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    // Set when the grid finished loading; consumed by the first activation.
    bool LoadPending() const { return m_loadPending; }
    void SetLoadPending(bool pending) { m_loadPending = pending; }

    virtual void RestoreLayout();
    virtual void StoreLayout();

private:
    TXCustomDBGrid *m_grid;
    bool m_active = false;
    bool m_loadPending = false;
};
