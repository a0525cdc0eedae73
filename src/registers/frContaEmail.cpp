/*
 * Builds the group from its form, masks the password and renames the controls by suffix.
 */
#include "src/registers/frContaEmail.h"

#include "src/controls/CustomEdit.h"
#include "src/controls/kxButton.h"

#include "ui_frContaEmail.h"

TfrContaEmail::TfrContaEmail(QWidget *parent)
    : QGroupBox(parent)
    , ui(std::make_unique<Ui::frContaEmail>())
{
    ui->setupUi(this);
    ui->edtSenhaEmail->SetPasswordChar(QLatin1Char('*'));
}

TfrContaEmail::~TfrContaEmail() = default;

void TfrContaEmail::SetSufixo(const QString &sufixo)
{
    // Only direct children are renamed. The old suffix's length is cut from each name first, so
    // "edtServidorSMTPGeral" becomes "edtServidorSMTPNFe" when "Geral" gives way to "NFe".
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->setObjectName(w->objectName().left(w->objectName().size() - m_sufixo.size()) + sufixo);
    m_sufixo = sufixo;
}
