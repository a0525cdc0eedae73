#include "lib/core/ui/kxDialogs.h"

// Help context stays 0 and the gradient shown, while the icon, product name, version and
// background file name stay empty until set.
TkxAboutDialog::TkxAboutDialog(QObject *owner)
    : QObject(owner)
    , m_caption(QStringLiteral("Sobre..."))
    , m_colorA(0xFF0000)
    , m_colorB(0xFFFFFF)
    , m_comments(QStringLiteral(
          "Este programa é protegido pelas leis de direitos autorais. A reprodução ou a "
          "distribuição não autorizada deste programa, ou de qualquer parte dele, é proibida."))
    , m_copyright(QStringLiteral("Copyright © Todos os direitos reservados."))
    , m_programmers(QStringLiteral("Equipe de desenvolvimento"))
{}

void TkxAboutDialog::SetBackGndFileName(const QString &value)
{
    if (value.compare(m_backGndFileName, Qt::CaseInsensitive) != 0)
        m_backGndFileName = value;
}
