#pragma once

// Two-colour gradients painted behind buttons, cells and popups.

#include "src/grid/XDBGridTypes.h"
#include "src/grid/XGraphics.h"

#include <QRect>

#include <functional>

class TCanvas;

enum TXFGradientDirection { gdHorizontal, gdVertical };
enum TXFGradientOption { goGradient, goHotButton, goHotTrack, goHotColor };
using TXFGradientOptions = XSet<TXFGradientOption>;

// Whether gradients are painted anywhere in the process (on by default).
bool GradientsEnabled();
void SetGradientsEnabled(bool enabled);
// The platform draws linear gradients (always, through the painter).
bool GradientAvailable();
// The desktop is of the generation that themes every control (always here).
bool IsVistaOrLater();

// One gradient from the top-left corner in c1 to the bottom-right in c2.
void FillGradient(TCanvas &canvas, TColor c1, TColor c2, TXFGradientDirection direction,
                  const QRect &rect);

class TXFGradient
{
public:
    TXFGradient();
    virtual ~TXFGradient();
    TXFGradient(const TXFGradient &) = delete;
    TXFGradient &operator=(const TXFGradient &) = delete;

    bool Active() const { return m_active; }
    void SetActive(bool v);
    TXFGradientDirection Direction() const { return m_direction; }
    void SetDirection(TXFGradientDirection v);
    TXFGradientOptions Options() const { return m_options; }
    void SetOptions(TXFGradientOptions v);
    bool SwapColors() const { return m_swapColors; }
    void SetSwapColors(bool v);
    TColor StartColor() const { return m_startColor; }
    void SetStartColor(TColor v);
    TColor EndColor() const { return m_endColor; }
    void SetEndColor(TColor v);
    TColor HotColor() const { return m_hotColor; }
    void SetHotColor(TColor v);
    TColor AlternateEndColor() const { return m_alternateEndColor; }
    void SetAlternateEndColor(TColor v);

    // Copies all eight settings (no notification).
    virtual void Assign(const TXFGradient &source);

    virtual void GradientChanged();
    // False for null or equal settings; otherwise assigns, notifies, true.
    virtual bool AssignIfChanged(const TXFGradient *source);
    virtual TColor DefaultHotColor() const;
    // Paints the gradient behind what the canvas already holds in the
    // transparent colour (see DrawGradient for the colours).
    virtual void PaintBehind(TCanvas &canvas, const QRect &rect, bool framed, bool pressed,
                             bool hot, int innerMargin, int outerMargin, TColor transparent);
    virtual void DrawGradient(TCanvas &canvas, const QRect &rect, bool pressed, bool hot,
                              TColor defaultEndColor);
    virtual void PaintBehindAlternate(TCanvas &canvas, const QRect &rect, bool framed,
                                      bool pressed, bool hot, int innerMargin, int outerMargin,
                                      TColor transparent);

    bool IsGradientActive(bool force) const;

    std::function<void()> OnChange;

private:
    bool m_active = true;
    TXFGradientDirection m_direction = gdVertical;
    TXFGradientOptions m_options{goGradient};
    bool m_swapColors = false;
    TColor m_startColor = clWindow;
    TColor m_endColor = clDefault;
    TColor m_hotColor = clDefault;
    TColor m_alternateEndColor = clDefault;

protected:
    void setOptionsSilently(TXFGradientOptions v) { m_options = v; }
};

// The gradient of buttons: hot buttons on by default.
class TXFGradientButton : public TXFGradient
{
public:
    TXFGradientButton();
};
