/*
 * The base of the person searches: the constructor replaces the search fields with "Codigo" and
 * "Nome", selects the name and lays out a code edit and a name edit below the grid. Descendants
 * usually replace the combo items and rebind the two edits through LigarDetalhes. AntesPesquisar
 * runs the base's check, then stops a search by code that has no code.
 */
#include "src/registers/fmDlgPesquisaPessoa.h"

#include "lib/core/Exception.h"
#include "lib/core/ui/MessageBoxes.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"

#include <QComboBox>
#include <QLabel>

TfrmDlgPesquisaPessoa::TfrmDlgPesquisaPessoa(QWidget *parent)
    : TfrmDlgPesquisa(parent)
{
    setObjectName(QStringLiteral("frmDlgPesquisaPessoa"));
    cboCampo->clear();
    cboCampo->addItems({QStringLiteral("Codigo"), QStringLiteral("Nome")});
    cboCampo->setCurrentIndex(1);

    lblCodigo = new QLabel(QStringLiteral("Código:"), pnlDetalhe);
    lblCodigo->setObjectName(QStringLiteral("lblCodigo"));
    lblCodigo->setGeometry(0, 4, 40, 17);
    edtCodigo = new ui::DbEdit(pnlDetalhe);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    edtCodigo->setGeometry(44, 0, 60, 21);
    lblNome = new QLabel(QStringLiteral("Nome:"), pnlDetalhe);
    lblNome->setObjectName(QStringLiteral("lblNome"));
    lblNome->setGeometry(112, 4, 36, 17);
    edtNome = new ui::DbEdit(pnlDetalhe);
    edtNome->setObjectName(QStringLiteral("edtNome"));
    edtNome->setGeometry(150, 0, 300, 21);
    // The code edit gets no column here, so the code column is left to the descendants.
    LigarDetalhes(QString(), QStringLiteral("ANOME"));
    SetAlturaDetalhe(24);
}

TfrmDlgPesquisaPessoa::~TfrmDlgPesquisaPessoa() = default;

void TfrmDlgPesquisaPessoa::LigarDetalhes(const QString &campoCodigo, const QString &campoNome)
{
    LigarDetalhe(edtCodigo, campoCodigo);
    LigarDetalhe(edtNome, campoNome);
}

void TfrmDlgPesquisaPessoa::AntesPesquisar()
{
    TfrmDlgPesquisa::AntesPesquisar();
    // The text is trimmed first, so "   " is refused like an empty one; the EAbort with an empty
    // message ends the search after the warning.
    if (cboCampo->currentIndex() == 0 && edtWhat->text().trimmed().isEmpty()) {
        ui::messageBox(QStringLiteral("Digite o código a pesquisar"),
                       QStringLiteral("Aviso"),
                       ui::MessageButtons::Ok,
                       ui::MessageIcon::Warning);
        throw EAbort(QString());
    }
}
