/*
 * Base window for the manifest registers. A subclass names its rights key and supplies its module
 * through CriarCadastro, which FormCreate binds to DSDados. The insert, post, delete and look-up
 * actions first check the operator's rights for that key and raise ESecurityPolicyError when
 * refused. Post and delete run the module's work inside NaTransacao, which commits retaining on
 * success and rolls back retaining on failure. LigarUFs adds an optional state list that
 * FormCreate reopens.
 */
#include "src/registers/fmCadMDFe.h"

#include "lib/core/kxDialogs.h"
#include "lib/core/uPermissoes.h"
#include "lib/core/uTypes.h"
#include "platform/db/DataSource.h"
#include "platform/db/Transaction.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/data/dmConnection.h"
#include "src/data/dmUsuarios.h"
#include "src/data/kxIBQuery.h"
#include "src/registers/dmCadastroMDFe.h"

#include <QAbstractItemView>
#include <QToolButton>

#include <exception>

using platform::db::DataSetState;

// Null when there is no users module. Every caller treats null rights as a refusal.
TPermissoes *PermissoesDoOperador()
{
    TUsuarios *usuarios = Usuarios();
    return usuarios ? &usuarios->Permissoes() : nullptr;
}

TfrmCadMDFe::TfrmCadMDFe(const QString &chaveDireito, QWidget *parent)
    : TfrmCad2Flds(parent)
    , m_chaveDireito(chaveDireito)
{}

TfrmCadMDFe::~TfrmCadMDFe()
{
    // The bound controls let go of the business object's data set before it
    // goes.
    DSDados->setDataSet(nullptr);
    SetBizObj(nullptr);
}

void TfrmCadMDFe::Exigir(bool permitido, const QString &mensagem)
{
    if (!permitido)
        throw uTypes::ESecurityPolicyError(mensagem);
}

void TfrmCadMDFe::ExigirAcesso(const QString &chave, const QString &mensagem)
{
    const TPermissoes *direitos = PermissoesDoOperador();
    Exigir(direitos && direitos->PodeAcessar(chave), mensagem);
}

bool TfrmCadMDFe::PodeConsultar(const QString &chave) const
{
    const TPermissoes *direitos = PermissoesDoOperador();
    return direitos && direitos->PodeConsultar(chave);
}

bool TfrmCadMDFe::Inserindo() const
{
    return DSDados->state() == DataSetState::Insert;
}

void TfrmCadMDFe::MontarControles(QWidget *container)
{
    // Only direct children move. Each geometry is read before setParent so the control keeps its
    // position inside the client area. The container is deleted with whatever was not moved.
    const QList<QWidget *> controles
        = container->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *controle : controles) {
        const QRect onde = controle->geometry();
        controle->setParent(Client());
        controle->setGeometry(onde);
        controle->show();
    }
    delete container;
}

void TfrmCadMDFe::LigarUFs(ui::DbLookupComboBox *lookup, const QString &campo)
{
    // FormCreate opens this query only if LigarUFs ran before it. With no connection the query
    // gets no database or transaction.
    qryUFs = new TkxIBQuery(this);
    qryUFs->setObjectName(QStringLiteral("qryUFs"));
    if (TConnection *connection = Connection()) {
        qryUFs->setDatabase(connection->GetDatabase());
        qryUFs->setTransaction(connection->GetTransaction());
    }
    qryUFs->setSqlText(QStringLiteral("select * from regioes"));
    dsUFs = new platform::db::DataSource(this);
    dsUFs->setObjectName(QStringLiteral("dsUFs"));
    dsUFs->setDataSet(qryUFs);

    lookup->setListSource(dsUFs);
    lookup->setKeyField(QStringLiteral("AUF"));
    // The list shows the state's name and letters and writes AUF into the bound field campo.
    lookup->setListField(QStringLiteral("ANOMEUF;AUF"));
    lookup->setMaxVisibleItems(16);
    lookup->view()->setMinimumWidth(250);
    lookup->setDataSource(DSDados);
    lookup->setDataField(campo);
}

template<class Work>
void TfrmCadMDFe::NaTransacao(Work &&work)
{
    // TransacaoPadrao may give null. In that case the work runs with no commit or rollback.
    platform::db::Transaction *transacao = TransacaoPadrao();
    try {
        work();
        if (transacao && transacao->inTransaction())
            transacao->commitRetaining();
    } catch (...) {
        // The error is captured before the rollback, so a failing rollback cannot replace it.
        const std::exception_ptr erro = std::current_exception();
        try {
            if (transacao && transacao->inTransaction())
                transacao->rollbackRetaining();
        } catch (...) {
            // The first failure is the one the user must see.
        }
        std::rethrow_exception(erro);
    }
}

void TfrmCadMDFe::FormCreate()
{
    TfrmCad2Flds::FormCreate();
    // The module is owned by m_cadastro, and SetBizObj gets only the raw pointer.
    m_cadastro = CriarCadastro();
    SetBizObj(m_cadastro.get());
    DSDados->setDataSet(m_cadastro->GetDataSet());
    edtDescricao->setDataField(CampoDescricao());
    // The form opens empty.
    m_cadastro->Find(-1);
    SetFindButton(spdFind);
    if (qryUFs) {
        qryUFs->close();
        qryUFs->open();
    }
    edtCodigo->setFocus();
}

void TfrmCadMDFe::actDataSetInsertExecute()
{
    const TPermissoes *direitos = PermissoesDoOperador();
    Exigir(direitos && direitos->PodeIncluir(m_chaveDireito), QStringLiteral("Acesso negado"));
    TfrmCad2Flds::actDataSetInsertExecute();
}

void TfrmCadMDFe::actDataSetPostExecute()
{
    // Only editing needs the alter right here. An insert was already checked by
    // actDataSetInsertExecute.
    if (DSDados->state() == DataSetState::Edit) {
        const TPermissoes *direitos = PermissoesDoOperador();
        Exigir(direitos && direitos->PodeAlterar(m_chaveDireito), QStringLiteral("Acesso negado"));
    }
    // The question reads the row: the control being edited writes it first.
    DSDados->dataSet()->updateRecord();
    // A "no" answer throws EAbort, so nothing below runs and nothing is saved.
    if (!ConfirmarGravacao())
        throw EAbort();
    NaTransacao([this] {
        m_cadastro->Save();
        // Read back what the server stored (the drawn code among it).
        m_cadastro->Find(m_cadastro->GetUltimoCodigo());
    });
    // The code shown comes from the row that the read-back Find loaded.
    edtCodigo->setText(QString::number(m_cadastro->GetCodigo()));
    edtCodigo->setEnabled(true);
    spdFind->setEnabled(true);
    edtCodigo->setFocus();
}

void TfrmCadMDFe::actDataSetDeleteExecute()
{
    const TPermissoes *direitos = PermissoesDoOperador();
    Exigir(direitos && direitos->PodeExcluir(m_chaveDireito), QStringLiteral("Acesso negado"));
    if (!ConfirmarSimNao(QStringLiteral("Quer realmente excluir o registro?"),
                         QStringLiteral("Exclusão")))
        return;
    // Delete marks the row and Save writes it, both inside one transaction, so a failed write
    // rolls back the deletion.
    NaTransacao([this] {
        m_cadastro->Delete();
        m_cadastro->Save();
    });
    edtCodigo->clear();
    edtCodigo->setEnabled(true);
    spdFind->setEnabled(true);
    edtCodigo->setFocus();
}

void TfrmCadMDFe::actDataSetCancelExecute()
{
    m_cadastro->Cancel();
    // After the cancel, Find(-1) returns the form to the empty state it opens with.
    m_cadastro->Find(-1);
    LiberarCodigo();
}

void TfrmCadMDFe::edtCodigoExit(QObject *)
{
    // While inserting, leaving the code field does no look-up.
    if (Inserindo())
        return;
    const TPermissoes *direitos = PermissoesDoOperador();
    Exigir(direitos && direitos->PodeConsultar(m_chaveDireito), QStringLiteral("Acesso negado"));
    // When the code is not found, focus goes back to the code field and RegistroNaoEncontrado
    // runs.
    if (!m_cadastro->Find(QVariant(edtCodigo->GetAsInteger()))) {
        edtCodigo->setFocus();
        RegistroNaoEncontrado();
    }
}

void TfrmCadMDFe::PesquisarCodigo()
{
    if (Inserindo())
        return;
    // Requires the same consult right as edtCodigoExit, checked before the base's search.
    Exigir(PodeConsultar(m_chaveDireito), QStringLiteral("Acesso Negado!"));
    TfrmCad2Flds::PesquisarCodigo();
}
