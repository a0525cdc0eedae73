/*
 * Keeps one lazily created TAplicacao behind Aplicacao(). It owns adopted objects, freeing them in
 * reverse order, and holds the current hint. TDicasAplicacao is an event filter. It copies a
 * widget's tool tip into that hint on enter and clears it on leave. On a tool-tip event it lets
 * OnShowHint adjust the text, applies the hint colour, wraps the text and shows it for
 * HintHidePause.
 */
#include "src/shell/uAplicacao.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

TAplicacao::TAplicacao() = default;

TAplicacao::~TAplicacao()
{
    LiberarObjetos();
}

void TAplicacao::AdotarObjeto(std::unique_ptr<QObject> object)
{
    // A null object is dropped, so the list never holds a null for Possui or the freeing loop to
    // meet.
    if (object)
        m_objetos.push_back(std::move(object));
}

void TAplicacao::LiberarObjetos()
{
    while (!m_objetos.empty()) {
        // The object is taken out and popped before it is destroyed, so the list no longer holds
        // it while its destructor runs; the main form pointer is cleared first so it never points
        // at a freed form.
        std::unique_ptr<QObject> ultimo = std::move(m_objetos.back());
        m_objetos.pop_back();
        if (m_mainForm == ultimo.get())
            m_mainForm = nullptr;
        ultimo.reset();
    }
}

bool TAplicacao::Possui(const QObject *object) const
{
    return std::any_of(m_objetos.cbegin(), m_objetos.cend(), [object](const auto &owned) {
        return owned.get() == object;
    });
}

void TAplicacao::SetHint(const QString &hint)
{
    // Equal text returns early, so hintChanged fires only on a real change.
    if (hint == m_hint)
        return;
    m_hint = hint;
    emit hintChanged(hint);
}

namespace {

std::unique_ptr<TAplicacao> &instance()
{
    static std::unique_ptr<TAplicacao> aplicacao;
    return aplicacao;
}

} // namespace

TAplicacao &Aplicacao()
{
    // Created on first use; after ReiniciarAplicacao the next call builds a fresh one with default
    // settings.
    if (!instance())
        instance() = std::make_unique<TAplicacao>();
    return *instance();
}

void ReiniciarAplicacao()
{
    instance().reset();
}

// ---------------------------------------------------------------- hints

TDicasAplicacao::TDicasAplicacao(QObject *parent)
    : QObject(parent)
{}

QString TDicasAplicacao::QuebrarTexto(const QString &text, const QFont &font, int maxWidth)
{
    if (maxWidth <= 0)
        return text;
    const QFontMetrics fm(font);
    QStringList linhas;
    for (const QString &paragrafo : text.split(QLatin1Char('\n'))) {
        QString linha;
        // SkipEmptyParts makes runs of blanks count as one. With maxWidth 50 and each of "aa bb
        // cc" 20 wide and a blank 5: "aa bb" is 45 and fits, "aa bb cc" is 70, so the lines are
        // "aa bb" and "cc".
        for (const QString &palavra : paragrafo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString tentativa
                = linha.isEmpty() ? palavra : linha + QLatin1Char(' ') + palavra;
            // A line is broken only when it already holds a word, so a word wider than maxWidth
            // stays whole on its own line.
            if (!linha.isEmpty() && fm.horizontalAdvance(tentativa) > maxWidth) {
                linhas << linha;
                linha = palavra;
            } else {
                linha = tentativa;
            }
        }
        // Each paragraph closes its own line, and an empty paragraph gives an empty line, so the
        // text's own line breaks survive.
        linhas << linha;
    }
    return linhas.join(QLatin1Char('\n'));
}

bool TDicasAplicacao::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        if (!widget->toolTip().isEmpty())
            Aplicacao().SetHint(widget->toolTip());
        break;
    case QEvent::Leave:
        // Only widgets with a tool tip clear the hint, so passing over a widget without one leaves
        // the current hint as it is.
        if (!widget->toolTip().isEmpty())
            Aplicacao().SetHint(QString());
        break;
    case QEvent::ToolTip: {
        if (widget->toolTip().isEmpty())
            return false;
        TAplicacao &aplicacao = Aplicacao();
        THintInfo info;
        info.HintStr = widget->toolTip();
        if (aplicacao.OnShowHint)
            aplicacao.OnShowHint(info);
        // Returning true consumes the event, so Qt shows no tip of its own when the handler vetoes
        // or empties the text.
        if (!info.CanShow || info.HintStr.isEmpty())
            return true;
        if (aplicacao.HintColor.isValid()) {
            // QToolTip's palette is shared by every tip, so the colour stays for later tips as
            // well.
            QPalette paleta = QToolTip::palette();
            paleta.setColor(QPalette::ToolTipBase, aplicacao.HintColor);
            QToolTip::setPalette(paleta);
        }
        const QString texto = QuebrarTexto(info.HintStr, QToolTip::font(), info.HintMaxWidth);
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                           texto,
                           widget,
                           QRect(),
                           aplicacao.HintHidePause);
        return true;
    }
    default:
        break;
    }
    return false;
}
