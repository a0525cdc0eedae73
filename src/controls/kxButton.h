#pragma once

// The push button of the program's dialogs: owner-drawn with a rounded
// border, a vertical two-colour gradient face, a hover frame, a border in
// another colour for the default button and a pressed look.
//
// Clicking (mouse release inside the button, Space released, Enter while
// focused, Enter anywhere in the window for the Default button, Esc for the
// Cancel button, Alt+the accelerator letter) first sets the window's pending
// modal result (its "ModalResult" property; TfrmDlgGeneric has one) to
// ModalResult(), then emits clicked() and triggers the linked action. When
// all of them return, a dialog whose pending modal result is not mrNone
// closes with it. When one of them raises, the pending modal result is
// cleared, the dialog stays open and the error goes to the application's
// error handler.

#include "src/controls/ColorUtil.h"

#include <QPointer>
#include <QWidget>

class QAction;

class TkxButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(quint32 GradientStartColor READ GradientStartColor WRITE SetGradientStartColor)
    Q_PROPERTY(quint32 GradientEndColor READ GradientEndColor WRITE SetGradientEndColor)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

public:
    explicit TkxButton(QWidget *parent = nullptr);
    TkxButton(const QString &caption, QWidget *parent);
    ~TkxButton() override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result) { m_modalResult = result; }
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool cancel) { m_cancel = cancel; }
    bool Default() const { return m_default; }
    void SetDefault(bool value);
    ui::TColor GradientStartColor() const { return m_startColor; }
    void SetGradientStartColor(ui::TColor color);
    ui::TColor GradientEndColor() const { return m_endColor; }
    void SetGradientEndColor(ui::TColor color);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool transparent);

    // The linked action: the button takes its text, enabled state,
    // visibility and tool tip, and a click triggers it.
    QAction *Action() const { return m_action; }
    void SetAction(QAction *action);

    bool IsHot() const { return m_hot; }
    bool IsPressed() const { return m_pressed; }
    // Visible, enabled and in a visible, enabled window.
    bool CanFocus() const;

    // A click as the user makes it (see above).
    void Click();

    QSize sizeHint() const override { return {75, 25}; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void init();
    void watchWindow();
    void updateShortcut();
    void syncFromAction();
    void paintEnabled(class QPainter &painter);
    void paintDisabled(class QPainter &painter);
    void paintCaption(class QPainter &painter, const QColor &color);

    QString m_caption;
    int m_modalResult = 0;
    bool m_cancel = false;
    bool m_default = false;
    ui::TColor m_startColor = 16645629;
    ui::TColor m_endColor = 14666957;
    bool m_transparent = false;
    bool m_hot = false;
    bool m_pressed = false;   // Space held or the left button down on it
    bool m_mouseDown = false;
    bool m_focusing = false;
    int m_shortcutId = 0;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QAction> m_action;
};
