/*
 * Lists the company's MDF-e that the authority still holds as not closed, and opens the closing
 * dialog for the selected one. The Consultar button (the repurposed help button) empties an
 * in-memory dataset and asks the MDF-e controller for the company's open manifests, under a status
 * window that can be interrupted. It settles pending events before filling the list, then commits
 * the MDF-e connection's open transaction and reports what was found. Each key written into the
 * dataset triggers DSMDFeDataChange, which fills the Status column from the local mdfe table. The
 * Encerrar action is shared by the menu item, the button and the hidden Ok button, and
 * actEncerrarUpdate enables it only while the dataset has rows.
 */
#include "src/shell/fmDlgConsultarNaoEncerrados.h"

#include "ui_fmDlgConsultarNaoEncerrados.h"

#include "lib/core/UserInterface.h"
#include "lib/core/uAppCore.h"
#include "lib/core/ui/ModalResult.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Transaction.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/kxButton.h"
#include "src/data/IConsulta.h"
#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/dmImageLists.h"
#include "src/fiscal/uEventosPendentes.h"
#include "src/fiscal/uMDFeControlador.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/fiscal/uServicosMDFe.h"
#include "src/shell/fmDlgEncerramento.h"
#include "src/shell/uFerramentasMDFe.h"
#include "src/shell/uGradeNaoEncerrados.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPixmap>

#include <libxml/tree.h>

namespace fx = platform::fiscalcom::xml;
using platform::db::FieldDef;
using platform::db::FieldType;

namespace {

// Text of the exception raised whenever an interruption is noticed, both in verificar and in the
// catch of btnAjudaClick.
const QString kCancelada = QStringLiteral("Operação cancelada pelo usuário");
// The authority found no open manifest of the document.
const QString kNenhumEncontrado = QStringLiteral("112");

// Builds a string field definition of the given length; without rotulo the display label stays
// empty.
FieldDef campoTexto(const char *nome, int tamanho, const QString &rotulo = {})
{
    FieldDef def = FieldDef::of(QLatin1String(nome), FieldType::String, tamanho);
    def.displayLabel = rotulo;
    return def;
}

// Settles the company's events whose outcome is unknown while the
// authority answers (a cancellation or closing it registered takes the
// manifest out of its list): what was found, one paragraph per manifest;
// one that cannot be settled says why and stays for another time. Once the
// user interrupts, the keys left wait for another time too.
QString resolverEventosPendentes(const QStringList &chaves, bool &falhou, const bool &interrompido)
{
    QStringList avisos;
    for (const QString &chave : chaves) {
        // The flag is read by reference, so an interruption raised while an earlier key was being
        // settled stops the loop before the next key.
        if (interrompido)
            break;
        try {
            const QList<TEventoResolvido> resolvidos
                = TServicosMDFe().ResolverEventosPendentes(chave);
            if (!resolvidos.isEmpty())
                avisos << QStringLiteral("MDF-e %1:\r\n").arg(chave)
                              + TServicosMDFe::TextoResolvidos(resolvidos);
        } catch (const EAbort &) {
            // EAbort is rethrown and ends the whole loop. Any other exception is recorded for its
            // key and the loop goes on.
            throw;
        } catch (...) {
            // Stopped by the interruption: the user is told of that.
            if (interrompido)
                break;
            // falhou is only ever set here, never reset, so the caller's flag ends true if any key
            // failed.
            falhou = true;
            avisos << QStringLiteral("MDF-e %1:\r\n").arg(chave)
                          + ui::exceptionMessage(std::current_exception());
        }
    }
    // Paragraphs are separated by a blank line; when nothing was found the result is empty.
    return avisos.join(QStringLiteral("\r\n\r\n"));
}

} // namespace

// Maps the one-letter local status to its text. A null value, an empty one or any other letter
// gives "Não existe no banco local".
QString TextoStatusLocal(const QVariant &status)
{
    const QString letra = status.isNull() ? QString() : status.toString();
    if (letra == QLatin1String("A"))
        return QStringLiteral("Aberto");
    if (letra == QLatin1String("E"))
        return QStringLiteral("Emitido");
    if (letra == QLatin1String("F"))
        return QStringLiteral("Encerrado");
    if (letra == QLatin1String("X"))
        return QStringLiteral("Emitido em contingência");
    if (letra == QLatin1String("C"))
        return QStringLiteral("Cancelado");
    return QStringLiteral("Não existe no banco local");
}

TfrmDlgConsultarNaoEncerrados::TfrmDlgConsultarNaoEncerrados(QWidget *parent)
    : TfrmDlgOkCancelHelpApp(parent)
    , m_ui(std::make_unique<Ui::frmDlgConsultarNaoEncerrados>())
{
    m_ui->setupUi(this);
    lblTitulo = m_ui->lblTitulo;
    lblInstrucao = m_ui->lblInstrucao;
    btnEncerrar = m_ui->btnEncerrar;

    QFont titulo = lblTitulo->font();
    titulo.setBold(true);
    lblTitulo->setFont(titulo);

    // An in-memory dataset of five string fields. ChaveAcesso and NumProtocolo come from the
    // reply, and Status is written by DSMDFeDataChange.
    cdsMDFe = new platform::db::ClientDataSet(this);
    cdsMDFe->setObjectName(QStringLiteral("cdsMDFe"));
    cdsMDFe->createDataSet({campoTexto("ChaveAcesso", 44, QStringLiteral("Chave de Acesso")),
                            campoTexto("NumProtocolo", 15, QStringLiteral("Nº Protocolo")),
                            campoTexto("Status", 50),
                            campoTexto("UF", 20),
                            campoTexto("CodMunicipio", 7)});
    DSMDFe = new platform::db::DataSource(this);
    DSMDFe->setObjectName(QStringLiteral("DSMDFe"));
    DSMDFe->setDataSet(cdsMDFe);
    // Every field change in the dataset calls DSMDFeDataChange, which acts only on changes to
    // ChaveAcesso.
    DSMDFe->onDataChange = [this](platform::db::DataSource &, platform::db::Field *field) {
        DSMDFeDataChange(field);
    };

    dbgCondutores = CriarGradeNaoEncerrados(this, DSMDFe);
    dbgCondutores->setObjectName(QStringLiteral("dbgCondutores"));
    dbgCondutores->setGeometry(8, 90, 816, 313);

    actEncerrar = new QAction(QStringLiteral("&Encerrar"), this);
    actEncerrar->setObjectName(QStringLiteral("actEncerrar"));
    // The icon is set only when the image lists are available.
    if (TImageLists *imagens = ImageLists())
        actEncerrar->setIcon(QPixmap::fromImage(imagens->imgMainMenu.Image(46)));
    connect(actEncerrar, &QAction::triggered, this, ui::guarded([this] { actEncerrarExecute(); }));

    popNaoEncerrados = new QMenu(this);
    popNaoEncerrados->setObjectName(QStringLiteral("popNaoEncerrados"));
    Encerrar1 = actEncerrar;
    popNaoEncerrados->addAction(Encerrar1);
    dbgCondutores->setContextMenuPolicy(Qt::CustomContextMenu);
    // Right-clicking the grid pops up the menu at the click point, mapped to screen coordinates.
    connect(dbgCondutores, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        popNaoEncerrados->popup(dbgCondutores->mapToGlobal(pos));
    });
    btnEncerrar->SetAction(actEncerrar);

    // The help button is reused as Consultar, so a click runs the query instead of opening help.
    btnAjuda->SetCaption(QStringLiteral("&Consultar"));
    connect(btnAjuda, &TkxButton::clicked, this, ui::guarded([this] { btnAjudaClick(); }));
    // The hidden OK button still runs the closing (Ctrl+Enter clicks it).
    btnOk->SetCaption(QStringLiteral("OK"));
    btnOk->SetModalResult(ui::mrNone);
    btnOk->setVisible(false);
    // Clicking Ok triggers the Encerrar action, which does nothing while the action is disabled.
    connect(btnOk, &TkxButton::clicked, actEncerrar, &QAction::trigger);

    // Starts disabled, because the dataset has no rows before the first query.
    actEncerrarUpdate();
}

TfrmDlgConsultarNaoEncerrados::~TfrmDlgConsultarNaoEncerrados()
{
    // The callback is cleared first, so that no data change reaches DSMDFeDataChange while the
    // dialog is being torn down.
    DSMDFe->onDataChange = nullptr;
}

void TfrmDlgConsultarNaoEncerrados::actEncerrarUpdate()
{
    actEncerrar->setEnabled(cdsMDFe->active() && !cdsMDFe->isEmpty());
}

void TfrmDlgConsultarNaoEncerrados::actEncerrarExecute()
{
    // Repeats the enabling test, so nothing runs on an inactive or empty dataset.
    if (!cdsMDFe->active() || cdsMDFe->isEmpty())
        return;
    // The current row's key and protocol go to the closing dialog; the last two arguments are null
    // QVariants.
    TfrmDlgEncerramento::Execute(cdsMDFe->fieldByName(QStringLiteral("ChaveAcesso"))->asString(),
                                 cdsMDFe->fieldByName(QStringLiteral("NumProtocolo"))->asString(),
                                 QVariant(),
                                 QVariant());
}

void TfrmDlgConsultarNaoEncerrados::DSMDFeDataChange(platform::db::Field *field)
{
    // Only a change to ChaveAcesso looks up the status. A null field returns at once, and so does
    // the Status write made below, so that write does not query again.
    if (!field || field->fieldName().compare(QLatin1String("ChaveAcesso"), Qt::CaseInsensitive) != 0)
        return;
    IConsultaPtr query = ConsultaFactory()->NewConsulta();
    query->GetSQL().SetText(
        QStringLiteral("select status from mdfe where chave_acesso = :chave_acesso"));
    query->ParamByName(QStringLiteral("chave_acesso")).setAsString(field->asString());
    query->Open();
    // A key absent from the local table gives a null status, which is shown as "Não existe no
    // banco local".
    const QVariant status = query->IsEmpty() ? QVariant()
                                             : query->GetFieldValue(QStringLiteral("status"));
    cdsMDFe->fieldByName(QStringLiteral("Status"))->setAsString(TextoStatusLocal(status));
}

void TfrmDlgConsultarNaoEncerrados::btnAjudaClick()
{
    // The change log is merged before and after deleting all rows, so the emptied list carries no
    // pending changes.
    cdsMDFe->mergeChangeLog();
    cdsMDFe->deleteAllRows();
    cdsMDFe->mergeChangeLog();
    actEncerrarUpdate();

    // "Interromper" only raises the flag; the query stops at its next step
    // (a transfer in progress stops through the web services' poll).
    auto interrompido = std::make_shared<bool>(false);
    ui::StatusWindowOptions opcoes;
    opcoes.message = QStringLiteral("Aguarde, processando... Obtendo dados junto a SEFAZ");
    opcoes.onInterrupt = [interrompido] { *interrompido = true; };
    auto verificar = [&interrompido] {
        if (*interrompido)
            throw uAppCore::EValidationError(kCancelada);
    };

    std::unique_ptr<ui::IStatusWindow> status = ui::userInterface().showStatusWindow(opcoes);
    try {
        // The request uses the company's GetCgc value. The check right after it turns an
        // interruption during the request into the cancel message.
        const TXmlDocument resposta = CreateControladorMDFe(ConfigMDFe())
                                          ->ConsultarNaoEncerrados(EmpresaMDFe().GetCgc());
        verificar();
        xmlNode *raiz = uControlador::Raiz(resposta);
        QString motivoNenhum;
        // For code 112, the reason is kept so it can be shown after the list is loaded.
        if (uControlador::TextoFilho(raiz, "cStat") == kNenhumEncontrado)
            motivoNenhum = uControlador::TextoFilho(raiz, "xMotivo");
        // Pending events are settled before the list is filled, and the status text changes only
        // when there are pending events.
        const QStringList pendentes = ChavesComEventosPendentes();
        bool eventoNaoResolvido = false;
        QString eventos;
        if (!pendentes.isEmpty()) {
            status->setMessage(QStringLiteral("Aguarde... Consultando a situação na SEFAZ"));
            eventos = resolverEventosPendentes(pendentes, eventoNaoResolvido, *interrompido);
            // If the user interrupted after some events were settled, the window closes and the
            // summary is shown now. The next verificar raises, which skips the report at the end.
            if (*interrompido && !eventos.isEmpty()) {
                // What was settled before is stored: the user hears of it.
                status.reset();
                // Warning if any key failed, Information otherwise.
                ui::userInterface().showMessage(eventoNaoResolvido ? ui::MessageKind::Warning
                                                                   : ui::MessageKind::Information,
                                                uControlador::TituloMensagens(),
                                                eventos);
            }
            verificar();
        }
        // Walks the siblings from the first infMDFe, skipping text nodes and other elements, so
        // each infMDFe element becomes one row. For example, two infMDFe elements add two rows.
        for (xmlNode *inf = fx::firstChildElement(raiz, "infMDFe"); inf; inf = inf->next) {
            if (inf->type != XML_ELEMENT_NODE || fx::localName(inf) != QLatin1String("infMDFe"))
                continue;
            cdsMDFe->append();
            cdsMDFe->fieldByName(QStringLiteral("ChaveAcesso"))
                ->setAsString(uControlador::TextoFilho(inf, "chMDFe"));
            cdsMDFe->fieldByName(QStringLiteral("NumProtocolo"))
                ->setAsString(uControlador::TextoFilho(inf, "nProt"));
            // Setting ChaveAcesso above has already filled Status through DSMDFeDataChange, so the
            // posted row is complete.
            cdsMDFe->post();
            actEncerrarUpdate();
            status->setMessage(QStringLiteral("Aguarde, processando... Carregando dados"));
            // The interruption is checked after each row, so rows posted before it stay in the
            // list.
            verificar();
        }
        // The cursor returns to the first row, which is the one Encerrar acts on until another is
        // selected.
        cdsMDFe->first();
        platform::db::Transaction &transacao = *ConexaoMDFe().GetTransaction();
        // Only an open transaction is committed; commitRetaining keeps its context open for later
        // work.
        if (transacao.inTransaction())
            transacao.commitRetaining();
        // The window is closed before the messages. The 112 reason is shown first, then the events
        // summary.
        status.reset();
        if (!motivoNenhum.isEmpty())
            MensagemSimples(motivoNenhum);
        if (!eventos.isEmpty())
            ui::userInterface().showMessage(eventoNaoResolvido ? ui::MessageKind::Warning
                                                               : ui::MessageKind::Information,
                                            uControlador::TituloMensagens(),
                                            eventos);
    } catch (...) {
        // On any failure the window is closed and the action is re-enabled according to the rows
        // already posted.
        status.reset();
        actEncerrarUpdate();
        // Whatever stopped a query the user interrupted, the user is told so.
        if (*interrompido)
            throw uAppCore::EValidationError(kCancelada);
        // Without an interruption, the original exception goes on to the guarded handler connected
        // to Consultar.
        throw;
    }
    actEncerrarUpdate();
}

void ShowOpenMdfeList()
{
    // The dialog opens with an empty list; nothing is queried until Consultar is pressed.
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgConsultarNaoEncerrados>();
    dialog->ShowModal();
}
