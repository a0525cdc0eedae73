#include "tests/support/gui/LayoutChecks.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

namespace testsupport::gui {

namespace {

QString nome(const QWidget *w)
{
    const QString n = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                : w->objectName();
    const QWidget *p = w->parentWidget();
    return p && !p->objectName().isEmpty() ? p->objectName() + u'/' + n : n;
}

QString tamanho(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The contents of a scroll area, and the area's own bars, are laid out by
// the area: being larger than the viewport is their purpose.
bool rolado(const QWidget *w)
{
    const QWidget *p = w->parentWidget();
    const auto *area = p ? qobject_cast<const QAbstractScrollArea *>(p->parentWidget()) : nullptr;
    return area && area->viewport() == p;
}

QList<const QWidget *> visiveis(const QWidget *window)
{
    QList<const QWidget *> lista;
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (w->isWindow() || !w->isVisibleTo(window) || w->size().isEmpty())
            continue;
        // Nothing inside a closed window of its own (a combo's list).
        bool dentro = true;
        for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            dentro = dentro && !p->isWindow();
        if (dentro)
            lista << w;
    }
    return lista;
}

// Width and height of each line of a plain text in the widget's font.
QSize medida(const QWidget *w, const QString &texto)
{
    const QFontMetrics fm = w->fontMetrics();
    int largura = 0;
    const QStringList linhas = QString(texto).remove(u'\r').split(u'\n');
    for (const QString &linha : linhas)
        largura = qMax(largura, fm.horizontalAdvance(linha));
    return {largura, fm.height() * int(linhas.size())};
}

// The part of the widget its window shows, in the widget's coordinates:
// what sticks out of a parent (or out of the window's edge) is cut there.
// Scrolled contents reach the rest through their scroll bars, so a
// viewport cuts nothing.
QRect salaVisivel(const QWidget *w)
{
    QRect sala = w->rect();
    QPoint origem;
    for (const QWidget *filho = w; !filho->isWindow() && !rolado(filho);
         filho = filho->parentWidget()) {
        const QWidget *pai = filho->parentWidget();
        if (!pai)
            break;
        origem += filho->pos();
        sala &= pai->rect().translated(-origem);
    }
    return sala;
}

QString excede(const QWidget *w, const QSize &texto, const QSize &espaco, const QString &caption)
{
    if (texto.width() <= espaco.width() && texto.height() <= espaco.height())
        return {};
    return QStringLiteral("%1: \"%2\" needs %3x%4, has %5x%6")
        .arg(nome(w), caption)
        .arg(texto.width())
        .arg(texto.height())
        .arg(espaco.width())
        .arg(espaco.height());
}

// A text drawn at `texto` (widget coordinates) against what the window
// shows of the widget: cut when it reaches past either side, or is taller.
QString foraDaSala(const QWidget *w, const QRect &texto, const QString &caption)
{
    const QRect sala = salaVisivel(w);
    if (texto.left() >= sala.left() && texto.right() <= sala.right()
        && texto.height() <= sala.height())
        return {};
    return QStringLiteral("%1: \"%2\" needs %3, shows %4")
        .arg(nome(w), caption, tamanho(texto), tamanho(sala));
}

// Where a label draws its text: its contents less margin and indent, the
// text laid out there with the label's alignment and flags; a text too
// wide for that reaches past its sides.
QRect textoDoRotulo(const QLabel *l, const QString &texto)
{
    const int m = l->margin();
    QRect area = l->contentsRect().adjusted(m, m, -m, -m);
    const Qt::Alignment alinhamento = QStyle::visualAlignment(l->layoutDirection(), l->alignment());
    int recuo = l->indent();
    if (recuo < 0 && l->frameWidth() > 0)
        recuo = l->fontMetrics().horizontalAdvance(u'x') / 2;
    if (recuo > 0) {
        if (alinhamento & Qt::AlignLeft)
            area.setLeft(area.left() + recuo);
        else if (alinhamento & Qt::AlignRight)
            area.setRight(area.right() - recuo);
    }
    const bool rico = l->textFormat() == Qt::RichText || l->textFormat() == Qt::MarkdownText
                      || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(texto));
    if (rico) {
        // Laid out by the label's own document: its sizes say what it needs.
        const QSize precisa
            = l->wordWrap() ? QSize(l->minimumSizeHint().width(), l->heightForWidth(l->width()))
                            : l->sizeHint();
        return QStyle::alignedRect(
            Qt::LeftToRight, alinhamento, precisa.shrunkBy(l->contentsMargins()), area);
    }
    int flags = int(alinhamento) | Qt::TextExpandTabs;
    if (l->wordWrap())
        flags |= Qt::TextWordWrap;
    flags |= l->buddy() ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    QRect r = l->fontMetrics().boundingRect(area, flags, texto);
    // A line too wide for the area reaches past the side it is aligned to.
    if (r.width() > area.width()) {
        if (alinhamento & Qt::AlignRight)
            r.moveRight(area.right());
        else if (alinhamento & Qt::AlignHCenter)
            r.moveCenter(QPoint(area.center().x(), r.center().y()));
        else
            r.moveLeft(area.left());
    }
    return r;
}

// Where a painted label of the program (TkxLabel) draws its caption: from
// its top left, as large as the size it asks for, which holds the text
// with its border, offset and shadow.
QRect textoPintado(const QWidget *w)
{
    return QRect(QPoint(0, 0), w->sizeHint());
}

} // namespace

QString visibleText(const QString &caption)
{
    QString texto;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&' && i + 1 < caption.size()) {
            ++i;
        }
        texto += caption.at(i);
    }
    return texto;
}

QStringList clippedChildren(const QWidget *window)
{
    QStringList achados;
    for (const QWidget *w : visiveis(window)) {
        const QWidget *p = w->parentWidget();
        if (!p || rolado(w))
            continue;
        if (!p->rect().contains(w->geometry()))
            achados << QStringLiteral("%1 at %2 outside %3").arg(nome(w), tamanho(w->geometry()),
                                                                  tamanho(p->rect()));
    }
    return achados;
}

QStringList cutTexts(const QWidget *window)
{
    QStringList achados;
    const auto anotar = [&achados](const QString &a) {
        if (!a.isEmpty())
            achados << a;
    };
    for (const QWidget *w : visiveis(window)) {
        // What the window shows of the control: its own size, less what its
        // parents cut.
        const QSize sala = salaVisivel(w).size();
        if (const auto *l = qobject_cast<const QLabel *>(w)) {
            const QString texto = l->text();
            if (texto.isEmpty())
                continue;
            anotar(foraDaSala(l, textoDoRotulo(l, texto), l->buddy() ? visibleText(texto) : texto));
        } else if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w)) {
            const auto *b = static_cast<const QAbstractButton *>(w);
            if (b->text().isEmpty())
                continue;
            // The indicator, its spacing and the text, as the style lays them
            // out; the hint's height adds a margin the text does not need.
            const QSize hint(b->sizeHint().width(), medida(b, visibleText(b->text())).height());
            anotar(excede(b, hint, sala, visibleText(b->text())));
        } else if (const auto *t = qobject_cast<const QToolButton *>(w)) {
            if (t->text().isEmpty() || t->toolButtonStyle() == Qt::ToolButtonIconOnly
                || (t->toolButtonStyle() == Qt::ToolButtonFollowStyle && !t->icon().isNull()))
                continue;
            QSize texto = medida(t, visibleText(t->text()));
            if (t->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !t->icon().isNull())
                texto.rwidth() += t->iconSize().width() + 2;
            if (t->toolButtonStyle() == Qt::ToolButtonTextUnderIcon && !t->icon().isNull())
                texto.rheight() += t->iconSize().height();
            anotar(excede(t, texto, sala, visibleText(t->text())));
        } else if (const auto *pb = qobject_cast<const QPushButton *>(w)) {
            if (pb->text().isEmpty())
                continue;
            QSize texto = medida(pb, visibleText(pb->text()));
            if (!pb->icon().isNull())
                texto.rwidth() += pb->iconSize().width() + 4;
            // The bevel takes a couple of pixels on each side.
            anotar(excede(pb, texto, sala - QSize(4, 2), visibleText(pb->text())));
        } else if (const auto *cb = qobject_cast<const QComboBox *>(w)) {
            if (cb->currentText().isEmpty())
                continue;
            QStyleOptionComboBox opcao;
            opcao.initFrom(cb);
            opcao.editable = cb->isEditable();
            opcao.frame = cb->hasFrame();
            opcao.currentText = cb->currentText();
            const QRect campo = cb->style()->subControlRect(QStyle::CC_ComboBox, &opcao,
                                                             QStyle::SC_ComboBoxEditField, cb);
            const QSize corte = cb->size() - sala;
            anotar(excede(cb,
                          medida(cb, cb->currentText()),
                          campo.size() + QSize(0, 4) - corte,
                          cb->currentText()));
        } else if (const auto *g = qobject_cast<const QGroupBox *>(w)) {
            if (g->title().isEmpty())
                continue;
            const QSize texto = medida(g, visibleText(g->title()));
            anotar(
                excede(g, QSize(texto.width(), 0), sala - QSize(12, 0), visibleText(g->title())));
        } else if (const QVariant caption = w->property("Caption");
                   caption.typeId() == QMetaType::QString && !caption.toString().isEmpty()) {
            // The program's own painted labels and buttons.
            const QString texto = visibleText(caption.toString());
            if (w->inherits("TkxCustomLabel"))
                anotar(foraDaSala(w, textoPintado(w), texto));
            else
                anotar(excede(w, medida(w, texto), sala, texto));
        }
    }
    return achados;
}

} // namespace testsupport::gui
